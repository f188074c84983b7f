#include "app/attachment_windows.h"

#include "app/fatal.h"
#include "app/system_browser.h"
#include "app/window_factory.h"
#include "core/policy/link_class.h"
#include "core/support/error_line.h"

namespace vellumo::app {

shell::NewWindowAnswer handle_new_window_request(const std::weak_ptr<shell::AppHandle>& app,
                                                 const SharedState& state,
                                                 const shell::NewWindowRequest& request) {
  // A URL text that does not parse cannot be classified; like any other blocked URL it is dropped.
  auto target = url::parse(request.url);
  if (!target)
    return shell::NewWindowAnswer::Deny;
  switch (policy::classify_link(*target, state->service_url)) {
    case policy::LinkClass::InApp: {
      // One atomic step: two requests never share a number, and a failed build keeps its number.
      const std::uint64_t number = state->attachment_counter.fetch_add(1);
      spawn_worker([app, state, number, target = std::move(target).value()]() mutable {
        open_attachment_window(app, std::move(state), number, std::move(target));
      });
      break;
    }
    case policy::LinkClass::External:
      open_in_system_browser(app, *target);
      break;
    case policy::LinkClass::Blocked:
      break;
  }
  return shell::NewWindowAnswer::Deny;
}

void open_attachment_window(const std::weak_ptr<shell::AppHandle>& app, SharedState state,
                            std::uint64_t number, url::Url url) {
  std::shared_ptr<shell::AppHandle> shell = app.lock();
  if (!shell)
    return;  // the application has ended
  auto window = build_window(std::move(state), shell, kAttachmentPrefix + std::to_string(number),
                             std::move(url));
  if (!window) {
    write_error_line("Vellumo could not open the attachment window: " + window.error().message);
  }
}

}  // namespace vellumo::app
