#pragma once
// Key equivalents in accelerator notation: modifiers and one key joined by "+", e.g.
// "CmdOrCtrl+1" or "CmdOrCtrl+Shift+Z". Pure functions; any thread.

#include <string>
#include <string_view>

#include "core/support/result.h"

namespace vellumo::menu {

struct Accelerator {
  // The platform's primary modifier: Command on a Mac, Control elsewhere.
  bool primary = false;
  bool control = false;  // Control itself, where it differs from primary
  bool shift = false;
  bool alt = false;
  // One lower-case ASCII letter, a digit, or a function key "F1" to "F24".
  std::string key;
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Modifier names are matched without regard to case; a modifier given twice, an unknown name, a
// missing or second key is an error.
Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace vellumo::menu
