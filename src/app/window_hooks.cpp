#include "app/window_hooks.h"

#include "app/attachment_windows.h"
#include "app/download_feedback.h"
#include "app/download_strip.h"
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

// The download manager's two handlers, and the window's strip told of each step. A URL text that
// does not parse is refused: it cannot be classified, and a refused download sends no "finished"
// and shows nothing.
shell::DownloadHooks make_download_hooks(std::shared_ptr<shell::AppHandle> app, SharedState state,
                                         std::string label) {
  std::weak_ptr<shell::AppHandle> weak = app;
  shell::DownloadHooks hooks;
  hooks.requested =
      [weak, state,
       label](const shell::DownloadRequested& event) -> std::optional<shell::DownloadDestination> {
    auto request_url = url::parse(event.url);
    if (!request_url)
      return std::nullopt;
    DownloadRequest request{std::move(request_url).value(), std::nullopt, event.suggested_filename};
    if (auto response_url = url::parse(event.response_url))
      request.response_url = std::move(response_url).value();
    std::string destination;
    if (!handle_download_requested(*state, request, destination, read_home_sources()))
      return std::nullopt;
    if (std::shared_ptr<shell::AppHandle> shell = weak.lock()) {
      std::string name = reserved_name(*state, destination).value_or(event.suggested_filename);
      feedback_started(*state->download_feedback.lock(), label, destination, name);
      show_downloads(shell, state, label);
    }
    return shell::DownloadDestination{std::move(destination)};
  };
  hooks.progress = [weak, state, label](const shell::DownloadProgress& event) {
    std::shared_ptr<shell::AppHandle> shell = weak.lock();
    if (shell && feedback_progress(*state->download_feedback.lock(), event.path, event.received,
                                   event.total))
      show_downloads(shell, state, label);
  };
  // Only accepted downloads finish, and their URL parsed when they were accepted.
  hooks.finished = [weak, state, label](const shell::DownloadFinished& event) {
    auto request_url = url::parse(event.url);
    if (!request_url)
      return;
    std::optional<std::string> landed =
        finish_download(*state, *request_url, event.path, event.success);
    std::shared_ptr<shell::AppHandle> shell = weak.lock();
    if (!shell || !event.path)
      return;
    if (feedback_finished(*state->download_feedback.lock(), *event.path, std::move(landed))) {
      show_downloads(shell, state, label);
      hide_downloads_later(shell, state, label);
    }
  };
  return hooks;
}

}  // namespace vellumo::app
