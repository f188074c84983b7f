/*
 * Reduces X11 display names to one form and picks, from the environment's variables, the display
 * the toolkit would open. canonical_display reads the display number after the last colon and
 * rebuilds the name from host and number. display_of_environment walks GDK_BACKEND's entries in
 * order and returns the first backend whose variable is set and not empty. X11 names pass through
 * canonical_display; Wayland names stay as given.
 */
#include "core/support/display_name.h"

namespace vellumo::support {
namespace {

// An empty string is not a number, so ":" and ":1." leave the name unchanged.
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
  // A screen suffix must be digits too. "unix:01.0" gives host "unix" and number "01", then ":1";
  // ":1.x" is returned unchanged.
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
  // Only the local socket's host name is dropped, so "localhost:1" keeps its host.
  if (host == "unix")
    host = {};
  std::string out(host);
  out += ':';
  out += number;
  return out;
}

std::optional<std::string> display_of_environment(const std::optional<std::string>& wayland_display,
                                                  const std::optional<std::string>& x11_display,
                                                  const std::optional<std::string>& gdk_backend) {
  // An unset or empty GDK_BACKEND behaves like "*".
  const std::string backends = gdk_backend && !gdk_backend->empty() ? *gdk_backend : "*";
  auto wayland = [&]() -> std::optional<std::string> {
    if (wayland_display && !wayland_display->empty())
      return *wayland_display;
    return std::nullopt;
  };
  auto x11 = [&]() -> std::optional<std::string> {
    if (x11_display && !x11_display->empty())
      return canonical_display(*x11_display);
    return std::nullopt;
  };
  std::string_view rest = backends;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    std::string_view entry = rest.substr(0, comma);
    // Empty entries and unknown names such as "broadway" match nothing and are skipped, so the
    // next entry decides.
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    while (!entry.empty() && entry.front() == ' ')
      entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ')
      entry.remove_suffix(1);
    std::optional<std::string> found;
    // With both variables set, Wayland wins: WAYLAND_DISPLAY "wayland-0" and DISPLAY ":1.0" give
    // "wayland-0".
    if (entry == "*") {
      found = wayland();
      if (!found)
        found = x11();
    } else if (entry == "wayland") {
      found = wayland();
    } else if (entry == "x11") {
      found = x11();
    }
    if (found)
      return found;
  }
  return std::nullopt;
}

}  // namespace vellumo::support
