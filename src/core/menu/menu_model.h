#pragma once
// The application menu as plain data: what the product asks for and what a menu system made of
// it. A backend turns a MenuBar into its toolkit's menu; nothing here knows a toolkit. Plain
// values; any thread.

#include <optional>
#include <string>
#include <vector>

namespace vellumo::menu {

// Command items carry the product's own id and are reported as menu events. Every other kind is
// carried out by the platform itself, on the focused window where it needs one.
enum class ItemKind {
  Command,
  About,
  Separator,
  Quit,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Minimize,
  CloseWindow,
};

struct MenuItem {
  ItemKind kind = ItemKind::Command;
  // Command: the product's id, compared byte for byte. Other kinds: assigned by the menu system.
  std::string id;
  // Absent only for a separator; the menu system fills in its default label for a kind the
  // product gave none.
  std::optional<std::string> label;
  // In accelerator notation ("CmdOrCtrl+1"); absent: no key equivalent.
  std::optional<std::string> shortcut;
  bool enabled = true;
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct Submenu {
  std::string id;  // assigned by the menu system
  std::string label;
  bool enabled = true;
  std::vector<MenuItem> items;
  friend bool operator==(const Submenu&, const Submenu&) = default;
};

// Left to right.
struct MenuBar {
  std::vector<Submenu> submenus;
  friend bool operator==(const MenuBar&, const MenuBar&) = default;
};

}  // namespace vellumo::menu
