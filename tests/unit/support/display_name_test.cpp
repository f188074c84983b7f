/*
 * Checks canonical_display, which reduces each way of writing a display to one name. It also
 * checks display_of_environment, which, from the Wayland and X11 display values and an optional
 * backend list, returns the display the toolkit would open. X11 results come back in their
 * canonical form.
 */
#include "core/support/display_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vellumo::support {
namespace {

// One row: a test name, the display as written, and its single canonical form.
struct DisplayCase {
  std::string name;  // for the test's name
  std::string given;
  std::string canonical;
};

// Test listings show the display as written.
void PrintTo(const DisplayCase& c, std::ostream* os) {
  *os << c.given;
}

class CanonicalDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(CanonicalDisplay, NamesEachDisplayOneWay) {
  EXPECT_EQ(canonical_display(GetParam().given), GetParam().canonical);
}

// The screen suffix is dropped (":1.1" gives ":1"), a "unix" prefix becomes a bare colon, and
// ":01" becomes ":1". Host names, including a bracketed IPv6 host, are kept. Wayland names and
// paths pass through unchanged, as do numbers that do not parse and the empty string.
INSTANTIATE_TEST_SUITE_P(
    Names, CanonicalDisplay,
    ::testing::Values(
        DisplayCase{"Local", ":1", ":1"}, DisplayCase{"LocalScreen0", ":1.0", ":1"},
        DisplayCase{"LocalOtherScreen", ":1.1", ":1"}, DisplayCase{"UnixSocket", "unix:1.0", ":1"},
        DisplayCase{"LeadingZero", ":01", ":1"}, DisplayCase{"Zero", ":0", ":0"},
        DisplayCase{"TcpHostKept", "localhost:10.0", "localhost:10"},
        DisplayCase{"RemoteHostKept", "example.org:2", "example.org:2"},
        DisplayCase{"Ipv6Host", "[::1]:3.0", "[::1]:3"},
        DisplayCase{"Wayland", "wayland-0", "wayland-0"},
        DisplayCase{"WaylandPath", "/run/user/1000/wayland-1", "/run/user/1000/wayland-1"},
        DisplayCase{"NotANumber", ":x", ":x"}, DisplayCase{"ScreenNotANumber", ":1.x", ":1.x"},
        DisplayCase{"Empty", "", ""}),
    [](const auto& info) { return info.param.name; });

// What the toolkit would open, from the environment alone.
struct EnvironmentCase {
  std::string name;
  // The Wayland display value; std::nullopt means unset.
  std::optional<std::string> wayland;
  std::optional<std::string> x11;
  // The backend list; std::nullopt means no list, in which case Wayland is tried before X11.
  std::optional<std::string> backend;
  // The display expected back, or std::nullopt when the toolkit would open none.
  std::optional<std::string> display;
};

void PrintTo(const EnvironmentCase& c, std::ostream* os) {
  *os << c.name;
}

class DisplayOfEnvironment : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(DisplayOfEnvironment, IsTheOneTheToolkitOpens) {
  const EnvironmentCase& c = GetParam();
  EXPECT_EQ(display_of_environment(c.wayland, c.x11, c.backend), c.display);
}

// An unset variable.
const std::optional<std::string> kNone;

// Without a backend list, Wayland wins. A list is tried in order, spaces after commas are allowed,
// and the first backend with a value wins; "*" accepts either. A list naming only wayland, with no
// Wayland value, or only an unknown backend gives nothing. Empty values count as unset. X11
// results are canonical, so ":1.0" gives ":1".
INSTANTIATE_TEST_SUITE_P(
    Environments, DisplayOfEnvironment,
    ::testing::Values(EnvironmentCase{"X11Only", kNone, ":1.0", kNone, ":1"},
                      EnvironmentCase{"WaylandBeforeX11", "wayland-1", ":1", kNone, "wayland-1"},
                      EnvironmentCase{"BackendX11", "wayland-1", ":1.0", "x11", ":1"},
                      EnvironmentCase{"BackendWaylandWithoutCompositor", kNone, ":1", "wayland",
                                      kNone},
                      EnvironmentCase{"BackendListInOrder", "wayland-1", ":2", "x11,wayland", ":2"},
                      EnvironmentCase{"BackendListFallsThrough", kNone, ":2", "wayland, x11", ":2"},
                      EnvironmentCase{"AnyBackend", kNone, ":3", "*", ":3"},
                      EnvironmentCase{"EmptyValuesNameNothing", "", "", kNone, kNone},
                      EnvironmentCase{"NoDisplay", kNone, kNone, kNone, kNone},
                      EnvironmentCase{"OtherBackendOnly", "wayland-1", ":1", "broadway", kNone}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumo::support
