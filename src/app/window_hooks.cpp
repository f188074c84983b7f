#include "app/window_hooks.h"

#include "app/attachment_windows.h"
#include "app/downloads.h"
#include "app/signed_out_reset.h"

namespace vellumo::app {

// The hooks hold the shell weakly: the shell owns the window that owns them.
shell::NewWindowHook make_new_window_hook(std::shared_ptr<shell::AppHandle> app,
                                          SharedState state) {
  return [app = std::weak_ptr<shell::AppHandle>(app),
          state = std::move(state)](const shell::NewWindowRequest& request) {
    return handle_new_window_request(app, state, request);
  };
}

shell::PageLoadHook make_page_load_hook(std::shared_ptr<shell::AppHandle> app, SharedState state,
                                        std::string label) {
  return [app = std::weak_ptr<shell::AppHandle>(app), state = std::move(state),
          label = std::move(label)](const shell::PageLoadEvent& event) {
    handle_page_load(state, app, label, event);
  };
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
    return shell::DownloadDestination{std::move(destination)};
  };
  // Only accepted downloads finish, and their URL parsed when they were accepted.
  hooks.finished = [state](const shell::DownloadFinished& event) {
    if (auto request_url = url::parse(event.url))
      (void)handle_download_finished(*state, *request_url, event.path, event.success);
  };
  return hooks;
}

}  // namespace vellumo::app
