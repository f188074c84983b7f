#include "core/support/display_name.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumo::support {
namespace {

struct DisplayCase {
  std::string name;  // for the test's name
  std::string given;
  std::string canonical;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
  *os << c.given;
}

class CanonicalDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(CanonicalDisplay, NamesEachDisplayOneWay) {
  EXPECT_EQ(canonical_display(GetParam().given), GetParam().canonical);
}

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

}  // namespace
}  // namespace vellumo::support
