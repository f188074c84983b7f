#pragma once
// The application menu on GTK: a menu system that checks each entry as the product describes it
// and fills in what the platform decides (ids, default labels, key equivalents), and the step that
// turns the finished description into a GMenu menu bar with an action behind every entry. Main
// thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/menu/accelerator.h"
#include "core/menu/menu_model.h"
#include "glib_owners/owners.h"
#include "shell/gtk/support/toolkit.h"
#include "shell/gtk/window/key_bindings.h"
#include "shell/menu.h"

namespace vellumo::shell::gtk {

class AppCore;

// "<Primary>1" for "CmdOrCtrl+1"; an error for what GTK cannot parse.
Result<std::string> gtk_accelerator(const menu::Accelerator& accelerator);

class GtkMenuSystem final : public MenuSystem {
 public:
  explicit GtkMenuSystem(std::string product_name) : product_name_(std::move(product_name)) {}

  Result<menu::MenuItem> command_item(const std::string& id, const std::string& label, bool enabled,
                                      const std::optional<std::string>& shortcut) override;
  Result<menu::MenuItem> predefined_item(menu::ItemKind kind,
                                         const std::optional<std::string>& label) override;
  Result<menu::Submenu> submenu(const std::string& label, bool enabled,
                                std::vector<menu::MenuItem> items) override;
  Result<menu::MenuBar> menu_bar(std::vector<menu::Submenu> submenus) override;

 private:
  std::string product_name_;
  int next_submenu_ = 1;
};

// The menu bar installed on the application, with its actions and their signal connections; they
// go when this does.
struct InstalledMenuBar {
  glib::GObjectPtr<GMenu> model;
  // The entries' keys that the page sees first, for every window's own.
  std::vector<KeyBinding> page_first_keys;
  std::vector<glib::SignalConnection> signals;
};

// Sets the menu bar of `app` (shown in every application window) and its accelerators. Command
// items report to `core`; the other kinds act on the application's active window.
Result<std::unique_ptr<InstalledMenuBar>> install_menu_bar(AppCore& core, GtkApplication* app,
                                                           const menu::MenuBar& bar);

// Gives `window` the menu's keys that the page sees first: in a window with a web view they run
// their entry only when the page left the key alone; elsewhere (the about dialog) at once.
void add_page_first_keys(const InstalledMenuBar& menu, GtkWindow* window);

}  // namespace vellumo::shell::gtk
