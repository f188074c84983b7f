#pragma once
// Text the engine hands out, which may be NULL. Any thread.

#include <string>

namespace vellumo::shell::gtk {

inline std::string text_or_empty(const char* s) {
  return s != nullptr ? s : "";
}

}  // namespace vellumo::shell::gtk
