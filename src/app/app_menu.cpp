/*
 * Creates every menu entry through the shell's menu system and assembles them into the menu bar,
 * stopping at the first creation error. Menu events are routed by id. "browser" opens the
 * dashboard URL in the system browser on the calling thread. "inbox" starts a worker that brings
 * up the main window and navigates its web view to the dashboard.
 */
#include "app/app_menu.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/fatal.h"
#include "app/system_browser.h"
#include "app/window_factory.h"

// Unwraps one creation; the first error leaves the build.
#define VELLUMO_TRY_ASSIGN(name, expr) \
  auto name##_made = (expr);           \
  if (!name##_made)                    \
    return fail(name##_made.error());  \
  auto name = std::move(name##_made).value()

namespace vellumo::app {

using menu::ItemKind;

// The creation order is the menu's contract with platforms that build entries as they are asked
// for: every item before the submenu that holds it, the application submenu after the others'
// items, the bar last.
Result<menu::MenuBar> build_app_menu(shell::MenuSystem& menus) {
  VELLUMO_TRY_ASSIGN(inbox, menus.command_item(std::string(kInboxId), "Posteingang öffnen", true,
                                               std::string("CmdOrCtrl+1")));
  VELLUMO_TRY_ASSIGN(browser, menus.command_item(std::string(kBrowserId), "Im Browser öffnen", true,
                                                 std::nullopt));
  VELLUMO_TRY_ASSIGN(quit, menus.predefined_item(ItemKind::Quit, "Vellumo beenden"));
  VELLUMO_TRY_ASSIGN(cut, menus.predefined_item(ItemKind::Cut, "Ausschneiden"));
  VELLUMO_TRY_ASSIGN(copy, menus.predefined_item(ItemKind::Copy, "Kopieren"));
  VELLUMO_TRY_ASSIGN(paste, menus.predefined_item(ItemKind::Paste, "Einfügen"));
  VELLUMO_TRY_ASSIGN(select_all, menus.predefined_item(ItemKind::SelectAll, "Alles auswählen"));
  VELLUMO_TRY_ASSIGN(edit, menus.submenu("Bearbeiten", true, {cut, copy, paste, select_all}));
  VELLUMO_TRY_ASSIGN(minimize, menus.predefined_item(ItemKind::Minimize, "Minimieren"));
  VELLUMO_TRY_ASSIGN(close, menus.predefined_item(ItemKind::CloseWindow, "Schließen"));
  VELLUMO_TRY_ASSIGN(window, menus.submenu("Fenster", true, {minimize, close}));
  VELLUMO_TRY_ASSIGN(about, menus.predefined_item(ItemKind::About, std::nullopt));
  VELLUMO_TRY_ASSIGN(separator, menus.predefined_item(ItemKind::Separator, std::nullopt));
  VELLUMO_TRY_ASSIGN(application, menus.submenu("Vellumo", true, {about, separator, quit}));
  VELLUMO_TRY_ASSIGN(navigation, menus.submenu("Navigation", true, {inbox, browser}));
  // The bar is created after all four submenus because it takes them as its entries; its result is
  // returned as is.
  return menus.menu_bar({application, navigation, edit, window});
}

#undef VELLUMO_TRY_ASSIGN

void handle_menu_command(const SharedState& state, const std::shared_ptr<shell::AppHandle>& app,
                         const shell::MenuEvent& event) {
  // The id is compared with the two constants, and any other id falls through both checks with no
  // effect.
  if (event.id == kBrowserId) {
    open_in_system_browser(app, state->dashboard_url);
    return;
  }
  if (event.id == kInboxId) {
    // state and app are copied into the closure, and the lambda is mutable so it can move those
    // copies into show_inbox. The handler returns without waiting for the worker.
    spawn_worker([state, app]() mutable { show_inbox(std::move(state), std::move(app)); });
  }
}

void show_inbox(SharedState state, std::shared_ptr<shell::AppHandle> app) {
  auto shown = show_main_window(state, app);
  // Nothing is navigated when showing fails, when the answer is Withheld, or when no window came
  // back.
  if (!shown || shown->answer == MainWindowAnswer::Withheld || !shown->window)
    return;
  // A window without a web view is left as shown, and the result of navigate is discarded.
  if (auto web_view = shown->window->web_view())
    (void)web_view->navigate(state->dashboard_url.href());
}

}  // namespace vellumo::app
