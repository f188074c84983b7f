/*
 * Maps each ItemKind to a fixed lower-case name, with words joined by hyphens.
 */
#include "core/menu/menu_model.h"

namespace vellumo::menu {

std::string_view kind_name(ItemKind kind) {
  switch (kind) {
    case ItemKind::Command:
      return "command";
    case ItemKind::About:
      return "about";
    case ItemKind::Separator:
      return "separator";
    case ItemKind::Quit:
      return "quit";
    case ItemKind::Cut:
      return "cut";
    case ItemKind::Copy:
      return "copy";
    case ItemKind::Paste:
      return "paste";
    case ItemKind::SelectAll:
      return "select-all";
    case ItemKind::Minimize:
      return "minimize";
    case ItemKind::CloseWindow:
      return "close-window";
  }
  // Reached only by a value cast from outside the listed kinds, because every enumerator returns
  // inside the switch.
  return "unknown";
}

}  // namespace vellumo::menu
