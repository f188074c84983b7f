#pragma once
// ASCII case folding for names and keywords. Pure; any thread.

#include <string>
#include <string_view>

namespace vellumo {

// Only A-Z change: unlike std::tolower, the result does not depend on the process's locale, which
// the toolkit sets from the environment.
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace vellumo
