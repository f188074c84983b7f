#pragma once
// The one wording of a failed system call in the program's messages. Any thread.

#include <cstring>
#include <string>
#include <string_view>

namespace vellumo {

// The C library's text for the error number `error`.
inline std::string errno_text(int error) {
  return std::strerror(error);
}

// "WHAT: TEXT", naming what the call was about, then what went wrong.
inline std::string errno_text(std::string_view what, int error) {
  std::string out(what);
  out += ": ";
  out += errno_text(error);
  return out;
}

}  // namespace vellumo
