/*
 * Builds every window the same way and brings up the main window. A window is built on about:blank
 * with the permission, new-window, page-load and download hooks, and then the navigation delegate,
 * given the real URL, is installed through the native web view. show_main_window first checks
 * reset_pending under the main-session lock and withholds while it is set. Otherwise it fronts the
 * existing "main" window, or builds one at the dashboard URL.
 */
#include "app/window_factory.h"

#include "app/fatal.h"
#include "app/navigation_delegate.h"
#include "app/window_hooks.h"

namespace vellumo::app {

Result<std::shared_ptr<shell::Window>> build_window(SharedState state,
                                                    std::shared_ptr<shell::AppHandle> app,
                                                    const std::string& label, url::Url url) {
  // Only the width depends on the label: 1320 for "main", 1000 for any other label. Every window
  // gets the main height of 860.
  const std::uint32_t width = label == kMainLabel ? kMainSize.width : kAttachmentSize.width;
  auto blank = url::parse("about:blank");
  if (!blank)
    fatal_stop("valid blank URL");

  shell::WindowSpec spec;
  spec.label = label;
  spec.url = blank->href();
  spec.title = kWindowTitle;
  spec.inner_size = {width, kMainSize.height};
  spec.min_inner_size = kMinimumSize;
  spec.drag_drop_handling = false;
  spec.devtools = false;
  spec.on_permission = handle_permission_request;
  spec.on_new_window = make_new_window_hook(app, state);
  spec.on_page_load = make_page_load_hook(app, state, label);
  spec.on_download = make_download_hooks(app, state, label);

  auto window = app->build_window(std::move(spec));
  if (!window)
    return fail(window.error());

  std::shared_ptr<shell::WebView> web_view = (*window)->web_view();
  // The closure owns the URL and a copy of state, so both outlive this call until the native step
  // runs.
  Result<void> scheduled =
      web_view->with_native([url = std::move(url), state](shell::NativeWebView& native) mutable {
        install_navigation_delegate(native, std::move(url), std::move(state));
      });
  if (!scheduled)
    return fail(scheduled.error());
  return window;
}

Result<MainWindowOutcome> show_main_window(SharedState state,
                                           std::shared_ptr<shell::AppHandle> app) {
  {
    // The block ends the lock before any shell call, so building or fronting never waits with it
    // held.
    auto session = state->main_session.lock();
    if (session->reset_pending)
      return MainWindowOutcome{MainWindowAnswer::Withheld, nullptr};
  }
  std::shared_ptr<shell::Window> main = app->get_window(kMainLabel);
  if (!main) {
    auto built = build_window(state, app, kMainLabel, state->dashboard_url);
    if (!built)
      return fail(built.error());
    return MainWindowOutcome{MainWindowAnswer::Shown, std::move(built.value())};
  }
  // The steps run in this order, and the first failure returns its error with the later steps left
  // undone.
  for (auto request : {&shell::Window::unminimize, &shell::Window::show, &shell::Window::focus}) {
    Result<void> r = ((*main).*request)();
    if (!r)
      return fail(r.error());
  }
  return MainWindowOutcome{MainWindowAnswer::Shown, std::move(main)};
}

shell::PermissionAnswer handle_permission_request(shell::PermissionKind) {
  return shell::PermissionAnswer::Deny;
}

}  // namespace vellumo::app
