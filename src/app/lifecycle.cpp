#include "app/lifecycle.h"

#include "app/partial_download.h"
#include "app/signed_out_reset.h"
#include "app/window_factory.h"

namespace vellumo::app {

Result<void> setup_app(SharedState state, std::shared_ptr<shell::AppHandle> app) {
  // Before any window exists, so that no download of this run can be under way yet.
  if (state->download_journal)
    clear_interrupted_downloads(*state->download_journal);
  auto shown = show_main_window(std::move(state), std::move(app));
  if (!shown)
    return fail(shown.error());
  return Ok{};  // the window stays open; only this handle is dropped
}

void handle_run_event(const SharedState& state, const std::shared_ptr<shell::AppHandle>& app,
                      const shell::RunEvent& event) {
  switch (event.kind) {
    case shell::RunEventKind::ExitRequested:
      // Without a code this is the last window closing; an exit with a status goes through.
      if (!event.exit_code)
        event.prevent_exit();
      return;
    case shell::RunEventKind::Reopen:
      // On the main thread the shell builds at once, so this does not wait; a failure is dropped.
      if (!event.has_visible_windows)
        (void)show_main_window(state, app);
      return;
    case shell::RunEventKind::WindowDestroyed:
      // Byte for byte: only the window labelled exactly "main" takes the others with it.
      if (event.window_label == kMainLabel)
        handle_main_window_destroyed(state, app);
      return;
  }
}

}  // namespace vellumo::app
