// The X helpers and screenshots, against X programs whose windows and colours are known: the root
// window painted by xsetroot and an ImageMagick "display" window of a solid colour.

#include <chrono>

#include <gtest/gtest.h>

#include "harness/deadline.h"
#include "harness/gtest_support.h"
#include "harness/screenshot.h"
#include "harness/session.h"
#include "harness/x11_tools.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

// Gives each test a fresh session named after the test; the session ends when the fixture is
// destroyed.
class X11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    SessionOptions options;
    options.name = current_test_name();
    auto session = Session::start(options);
    // A failed start stops SetUp with session_ still null, and gtest then skips the test body.
    ASSERT_TRUE(session) << session.error().message;
    session_ = std::move(session).value();
  }

  // A 300x200 window of one colour, titled `title`.
  Process* show_solid_window(const std::string& title, const std::string& colour) {
    // ImageMagick's xc: pseudo-image is a plain canvas of the given colour, sized 300x200 here.
    auto process = session_->launch(
        "display", {"display", "-title", title, "-size", "300x200", "xc:" + colour});
    EXPECT_TRUE(process) << process.error().message;
    // On failure this records a non-fatal failure and returns null, which callers check with
    // ASSERT_TRUE.
    return process ? *process : nullptr;
  }

  std::unique_ptr<Session> session_;
};

struct ColourCase {
  std::string name;
  std::string hex;
};
// Makes gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ColourCase& c, std::ostream* os) {
  *os << c.name;
}

class RootColourTest : public X11Test, public ::testing::WithParamInterface<ColourCase> {};

// Asymmetric colours: a swapped channel order or a misread row stride shows as a miss.
TEST_P(RootColourTest, ScreenshotSeesTheColourPaintedOnTheRoot) {
  auto painted = session_->run({"xsetroot", "-solid", GetParam().hex});
  ASSERT_TRUE(painted) << painted.error().message;
  ASSERT_TRUE(painted->status.exited_with(0)) << painted->err;
  auto image = capture_screen(*session_, "root");
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(image->width, 1600);
  EXPECT_EQ(image->height, 1200);
  auto colour = parse_rgb(GetParam().hex);
  ASSERT_TRUE(colour);
  // Allows up to 2 per channel, and 99% of all 1600x1200 pixels must match; the whole root carries
  // the one colour.
  EXPECT_GT(fraction_near(*image, *colour, 2), 0.99)
      << "dominant " << to_hex(dominant_colour(*image));
  EXPECT_TRUE(std::filesystem::exists(session_->artifacts() / "root.png"));
}

// The name generator gives each case a readable suffix, such as .../Blueish.
INSTANTIATE_TEST_SUITE_P(Colours, RootColourTest,
                         ::testing::Values(ColourCase{"Blueish", "#3366cc"},
                                           ColourCase{"Reddish", "#cc6633"},
                                           ColourCase{"Greenish", "#33cc66"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(X11Test, FindsMeasuresCapturesAndClosesAWindow) {
  // The brackets and spaces in the title must come back unchanged through the lookup and the
  // read-back below.
  Process* display = show_solid_window("harness probe [1]", "#12ab34");
  ASSERT_TRUE(display);
  auto window = wait_for_window(*session_, "harness probe [1]", 20s);
  ASSERT_TRUE(window) << window.error().message;

  auto title = window_title(*session_, *window);
  ASSERT_TRUE(title) << title.error().message;
  EXPECT_EQ(*title, "harness probe [1]");

  auto geometry = window_geometry(*session_, *window);
  ASSERT_TRUE(geometry) << geometry.error().message;
  EXPECT_EQ(geometry->width, 300);
  EXPECT_EQ(geometry->height, 200);

  auto image = capture_window(*session_, *window, "probe");
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(image->width, 300);
  EXPECT_EQ(image->height, 200);
  // Only 95% is asked for here, a looser bound than the 99% for the root.
  EXPECT_GT(fraction_near(*image, Rgb{0x12, 0xab, 0x34}, 2), 0.95)
      << "dominant " << to_hex(dominant_colour(*image));

  auto closed = close_window(*session_, *window);
  ASSERT_TRUE(closed) << closed.error().message;
  auto gone = wait_for_no_window(*session_, "harness probe [1]", 10s);
  EXPECT_TRUE(gone) << gone.error().message;
  // Closing the window must also end the display program.
  auto status = display->wait_exit(10s);
  ASSERT_TRUE(status) << "display did not exit after its window was closed";
}

TEST_F(X11Test, TitleMustMatchExactly) {
  ASSERT_TRUE(show_solid_window("Vellumo helper", "#ffffff"));
  ASSERT_TRUE(wait_for_window(*session_, "Vellumo helper", 20s));
  // A window titled "Vellumo helper" exists, yet the bare prefix "Vellumo" must find nothing.
  auto ids = find_windows(*session_, "Vellumo");
  ASSERT_TRUE(ids) << ids.error().message;
  EXPECT_TRUE(ids->empty());
}

TEST_F(X11Test, WaitingForAWindowThatNeverComesEndsAtTheDeadline) {
  const auto start = Clock::now();
  auto window = wait_for_window(*session_, "never shown", 500ms);
  EXPECT_FALSE(window);
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST_F(X11Test, ClosingAWindowThatDoesNotExistIsAnError) {
  // A fresh session is expected to have no window with this id, so close_window must report an
  // error.
  EXPECT_FALSE(close_window(*session_, 0x7fffff0));
}

struct HintsCase {
  std::string name;
  std::string xprop_output;
  std::optional<Size> minimum;
  std::optional<Size> maximum;
};
void PrintTo(const HintsCase& c, std::ostream* os) {
  *os << c.name;
}

class SizeHintsParseTest : public ::testing::TestWithParam<HintsCase> {};

TEST_P(SizeHintsParseTest, ReadsDeclaredLimits) {
  auto hints = parse_wm_normal_hints(GetParam().xprop_output);
  EXPECT_EQ(hints.minimum, GetParam().minimum);
  EXPECT_EQ(hints.maximum, GetParam().maximum);
}

// The three cases give a minimum only, a minimum with a maximum, and no hints at all, where both
// limits stay empty.
INSTANTIATE_TEST_SUITE_P(
    XpropOutputs, SizeHintsParseTest,
    ::testing::Values(
        HintsCase{
            "MinimumOnly",
            "WM_NORMAL_HINTS(WM_SIZE_HINTS):\n\t\tprogram specified minimum size: 380 by 560\n",
            Size{380, 560}, std::nullopt},
        HintsCase{"MinimumAndMaximum",
                  "WM_NORMAL_HINTS(WM_SIZE_HINTS):\n\t\tprogram specified minimum size: 1 by 2\n"
                  "\t\tprogram specified maximum size: 3000 by 4000\n",
                  Size{1, 2}, Size{3000, 4000}},
        HintsCase{"NoHints", "WM_NORMAL_HINTS:  not found.\n", std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(XwininfoParseTest, ReadsPositionAndInnerSize) {
  // The absolute Y is negative, and the relative lines of 0 must not replace the absolute
  // position.
  auto g = parse_xwininfo(
      "xwininfo: Window id: 0x200004 \"Vellumo\"\n\n"
      "  Absolute upper-left X:  12\n  Absolute upper-left Y:  -3\n"
      "  Relative upper-left X:  0\n  Relative upper-left Y:  0\n"
      "  Width: 1320\n  Height: 860\n  Depth: 24\n");
  ASSERT_TRUE(g) << g.error().message;
  EXPECT_EQ(g->x, 12);
  EXPECT_EQ(g->y, -3);
  EXPECT_EQ(g->width, 1320);
  EXPECT_EQ(g->height, 860);
  EXPECT_FALSE(parse_xwininfo("xwininfo: error: No such window\n"));
}

TEST(FractionNearTest, CountsOnlyTheRegionAndTheTolerance) {
  // Left half red, right half almost red (off by 10 in green).
  Image image{.width = 4, .height = 2, .rgb = {}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      image.rgb.insert(image.rgb.end(), {255, static_cast<std::uint8_t>(x < 2 ? 0 : 10), 0});
    }
  }
  const Rgb red{255, 0, 0};
  // At tolerance 0 only the 4 pure-red pixels of 8 count, which gives 0.5; at tolerance 10 the
  // off-by-10 green passes too, which gives 1.0.
  EXPECT_DOUBLE_EQ(fraction_near(image, red, 0), 0.5);
  EXPECT_DOUBLE_EQ(fraction_near(image, red, 10), 1.0);
  // Rect{2,0,2,2} covers only the right half, so 0 of 4 match; Rect{0,0,1,1} is one red pixel, so
  // the result is 1.0.
  EXPECT_DOUBLE_EQ(fraction_near(image, red, 0, Rect{2, 0, 2, 2}), 0.0);
  EXPECT_DOUBLE_EQ(fraction_near(image, red, 0, Rect{0, 0, 1, 1}), 1.0);
  // A rectangle wholly outside the 4x2 image covers no pixel and must yield 0.0.
  EXPECT_DOUBLE_EQ(fraction_near(image, red, 0, Rect{10, 10, 5, 5}), 0.0);
}

}  // namespace
}  // namespace vellumo::e2e
