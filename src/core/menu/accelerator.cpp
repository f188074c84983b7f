/*
 * Parses accelerator text such as "CmdOrCtrl+Shift+F5". The text is split at every '+', and every
 * part but the last must be a known modifier given at most once. The last part must be one letter
 * or digit, or a function key F1 to F24, and is stored lower-case except for a function key's
 * capital F.
 */
#include "core/menu/accelerator.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/support/ascii.h"

namespace vellumo::menu {
namespace {

std::vector<std::string_view> split_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto plus = text.find('+');
    // "Ctrl++" splits into "Ctrl", "" and "", so the middle empty part fails as an unknown
    // modifier; an empty text gives one empty part.
    parts.push_back(text.substr(0, plus));
    if (plus == std::string_view::npos)
      return parts;
    text.remove_prefix(plus + 1);
  }
}

bool is_function_key(const std::string& key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'f')
    return false;
  if (!std::all_of(key.begin() + 1, key.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  // A leading zero is refused, so "f05" fails while "f5" and "f24" pass; at most two digits keep
  // stoi in range.
  if (key[1] == '0')
    return false;
  int n = std::stoi(key.substr(1));
  return n >= 1 && n <= 24;
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
  std::vector<std::string_view> parts = split_plus(text);
  Accelerator out;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string name = ascii_lower(parts[i]);
    bool* flag = nullptr;
    if (name == "cmdorctrl" || name == "commandorcontrol")
      flag = &out.primary;
    else if (name == "ctrl" || name == "control")
      flag = &out.control;
    else if (name == "shift")
      flag = &out.shift;
    else if (name == "alt" || name == "option")
      flag = &out.alt;
    if (flag == nullptr)
      return fail("unknown modifier \"" + std::string(parts[i]) + "\" in \"" + std::string(text) +
                  "\"");
    if (*flag)
      return fail("modifier \"" + std::string(parts[i]) + "\" given twice in \"" +
                  std::string(text) + "\"");
    *flag = true;
  }
  // split_plus always returns at least one part, so back() is valid here.
  const std::string key = ascii_lower(parts.back());
  const bool single = key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])) != 0;
  if (!single && !is_function_key(key))
    return fail("no usable key in \"" + std::string(text) + "\"");
  out.key = key;
  // A function key keeps its number and gets a capital F. Not "F" + key.substr(1): g++ 12 at -O3
  // takes that for an overlapping copy (-Wrestrict), which stops the Release build.
  if (!single)
    out.key[0] = 'F';
  return out;
}

}  // namespace vellumo::menu
