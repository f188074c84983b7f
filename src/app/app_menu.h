#pragma once
// The application menu and its two own commands. build_app_menu and handle_menu_command run on the
// main thread (the shell calls them there); show_inbox runs on a worker thread of its own.

#include <memory>
#include <string_view>

#include "app/app_state.h"
#include "core/menu/menu_model.h"
#include "core/support/result.h"
#include "shell/app.h"
#include "shell/menu.h"

namespace vellumo::app {

inline constexpr std::string_view kInboxId = "inbox";
inline constexpr std::string_view kBrowserId = "browser";

// The German menu bar: the application submenu, "Navigation", "Bearbeiten" and "Fenster". Every
// entry is created through `menus`; the first creation that fails ends the build with its error
// and nothing of the menu is kept.
Result<menu::MenuBar> build_app_menu(shell::MenuSystem& menus);

// "inbox" brings up the main window on a worker and sends it to the dashboard; "browser" hands the
// dashboard URL to the default browser. Any other id, compared byte for byte, is ignored.
void handle_menu_command(const SharedState& state, const std::shared_ptr<shell::AppHandle>& app,
                         const shell::MenuEvent& event);

// The worker of "inbox". Every failure is dropped silently.
void show_inbox(SharedState state, std::shared_ptr<shell::AppHandle> app);

}  // namespace vellumo::app
