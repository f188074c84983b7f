#pragma once
// The per-window hooks the factory installs besides the permission hook. Each returned hook is
// called by the shell on the main thread and holds its own share of AppState.

#include <memory>
#include <string>

#include "app/app_state.h"
#include "shell/app.h"

namespace vellumo::app {

shell::NewWindowHook make_new_window_hook(std::shared_ptr<shell::AppHandle> app, SharedState state);
// `label` names the window the hook is installed on.
shell::PageLoadHook make_page_load_hook(std::shared_ptr<shell::AppHandle> app, SharedState state,
                                        std::string label);
// `label` names the window the hooks are installed on: its strip shows their downloads.
shell::DownloadHooks make_download_hooks(std::shared_ptr<shell::AppHandle> app, SharedState state,
                                         std::string label);

}  // namespace vellumo::app
