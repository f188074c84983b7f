#include "app/lifecycle.h"

#include "app/window_factory.h"

namespace vellumo::app {

Result<void> setup_app(SharedState state, std::shared_ptr<shell::AppHandle> app) {
  auto shown = show_main_window(std::move(state), std::move(app));
  if (!shown)
    return fail(shown.error());
  return Ok{};  // the window stays open; only this handle is dropped
}

void handle_run_event(const SharedState&, shell::AppHandle&, const shell::RunEvent& event) {
  if (event.kind == shell::RunEventKind::ExitRequested && !event.exit_code)
    event.prevent_exit();
}

}  // namespace vellumo::app
