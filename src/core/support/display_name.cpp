#include "core/support/display_name.h"

namespace vellumo::support {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty())
    return false;
  for (char c : s) {
    if (c < '0' || c > '9')
      return false;
  }
  return true;
}

}  // namespace

std::string canonical_display(std::string_view name) {
  // The display number follows the last colon (an IPv6 host has colons of its own).
  const auto colon = name.rfind(':');
  if (colon == std::string_view::npos)
    return std::string(name);
  std::string_view host = name.substr(0, colon);
  std::string_view rest = name.substr(colon + 1);
  std::string_view number = rest;
  if (const auto dot = rest.find('.'); dot != std::string_view::npos) {
    if (!all_digits(rest.substr(dot + 1)))
      return std::string(name);
    number = rest.substr(0, dot);
  }
  if (!all_digits(number))
    return std::string(name);
  // Leading zeros name the same number.
  while (number.size() > 1 && number.front() == '0')
    number.remove_prefix(1);
  if (host == "unix")
    host = {};
  std::string out(host);
  out += ':';
  out += number;
  return out;
}

}  // namespace vellumo::support
