#include "app/window_hooks.h"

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

// Until the download manager exists every download is refused, so nothing is ever written to a
// place a user's file could occupy.
shell::DownloadHooks make_download_hooks(SharedState state) {
  shell::DownloadHooks hooks;
  hooks.requested = [state](const shell::DownloadRequested&) -> std::optional<std::string> {
    return std::nullopt;
  };
  hooks.finished = [state](const shell::DownloadFinished&) {};
  return hooks;
}

}  // namespace vellumo::app
