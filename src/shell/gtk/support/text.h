#pragma once
// Text the engine or the environment hands out, which may be NULL. Any thread.

#include <glib.h>

#include <optional>
#include <string>

namespace vellumo::shell::gtk {

inline std::string text_or_empty(const char* s) {
  return s != nullptr ? s : "";
}

// A variable of the environment; nothing when it is unset (an empty value is a value).
inline std::optional<std::string> env(const char* name) {
  const char* value = g_getenv(name);
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

}  // namespace vellumo::shell::gtk
