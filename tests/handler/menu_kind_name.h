#pragma once
// A name for each kind of menu entry, for the fake menu system's call log and the traces of the
// tests that read it.

#include <string_view>

#include "core/menu/menu_model.h"

namespace vellumo::menu {

inline std::string_view kind_name(ItemKind kind) {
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
  return "unknown";
}

}  // namespace vellumo::menu
