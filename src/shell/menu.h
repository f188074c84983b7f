#pragma once
// The menu system of the shell: the product describes its menu bar entry by entry through it, and
// the backend turns the finished description into its toolkit's menu. Main thread only, while the
// application is being built.

#include <optional>
#include <string>
#include <vector>

#include "core/menu/menu_model.h"
#include "core/support/result.h"

namespace vellumo::shell {

class MenuSystem {
 public:
  virtual ~MenuSystem() = default;

  // An item of the product's own, reported as a menu event with `id` when activated. `shortcut`
  // in accelerator notation.
  virtual Result<menu::MenuItem> command_item(const std::string& id, const std::string& label,
                                              bool enabled,
                                              const std::optional<std::string>& shortcut) = 0;
  // An item the platform carries out itself; without a label it gets the platform's label for the
  // kind. The platform assigns its id and key equivalent.
  virtual Result<menu::MenuItem> predefined_item(menu::ItemKind kind,
                                                 const std::optional<std::string>& label) = 0;
  virtual Result<menu::Submenu> submenu(const std::string& label, bool enabled,
                                        std::vector<menu::MenuItem> items) = 0;
  virtual Result<menu::MenuBar> menu_bar(std::vector<menu::Submenu> submenus) = 0;
};

// An activated command item.
struct MenuEvent {
  std::string id;
};

}  // namespace vellumo::shell
