#include "app/window_hooks.h"

#include "app/downloads.h"

namespace vellumo::app {

// The engine's own new window is always refused; attachment windows are not built yet, so a page's
// request for a new window opens nothing.
shell::NewWindowHook make_new_window_hook(std::shared_ptr<shell::AppHandle> app,
                                          SharedState state) {
  // Weak: the shell owns the window that owns this hook.
  return [app = std::weak_ptr<shell::AppHandle>(app), state = std::move(state)](
             const shell::NewWindowRequest&) { return shell::NewWindowAnswer::Deny; };
}

// Sign-in tracking from finished loads is not in place yet; the hook only holds its share.
shell::PageLoadHook make_page_load_hook(SharedState state) {
  return [state = std::move(state)](const shell::PageLoadEvent&) {};
}

// The download manager's two handlers. A URL text that does not parse is refused: it cannot be
// classified, and a refused download sends no "finished".
shell::DownloadHooks make_download_hooks(SharedState state) {
  shell::DownloadHooks hooks;
  hooks.requested =
      [state](const shell::DownloadRequested& event) -> std::optional<shell::DownloadDestination> {
    auto request_url = url::parse(event.url);
    if (!request_url)
      return std::nullopt;
    DownloadRequest request{std::move(request_url).value(), std::nullopt, event.suggested_filename};
    if (auto response_url = url::parse(event.response_url))
      request.response_url = std::move(response_url).value();
    std::string destination;
    if (!handle_download_requested(*state, request, destination, read_home_sources()))
      return std::nullopt;
    return shell::DownloadDestination{std::move(destination), true};
  };
  // Only accepted downloads finish, and their URL parsed when they were accepted.
  hooks.finished = [state](const shell::DownloadFinished& event) {
    if (auto request_url = url::parse(event.url))
      (void)handle_download_finished(*state, *request_url, event.path, event.success);
  };
  return hooks;
}

}  // namespace vellumo::app
