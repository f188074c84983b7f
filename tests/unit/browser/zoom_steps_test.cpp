/*
 * Checks how a zoom level moves between the fixed steps, and how a level is written to and read
 * back from the file text. changed_zoom goes to the next step in the asked direction, takes a
 * level slightly off a step as that step, stays put at either end, and resets to 1.0.
 * zoom_from_file_text accepts only one newline-ended number within the step range.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/browser/zoom_steps.h"

namespace vellumo::browser {
namespace {

struct StepCase {
  std::string name;
  double current;
  ZoomChange change;
  double expected;
};

class ZoomStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(ZoomStep, GoesToTheNextStepInThatDirection) {
  const auto& c = GetParam();
  // Compared within 1e-9, because steps such as 2/3 cannot be held exactly.
  EXPECT_NEAR(changed_zoom(c.current, c.change), c.expected, 1e-9);
}

// 1.0999 counts as the step 1.1, so In goes on to 1.2 rather than to 1.1. Between steps, 1.05 goes
// to 1.1 for In and to 1.0 for Out.
INSTANTIATE_TEST_SUITE_P(
    Steps, ZoomStep,
    ::testing::Values(StepCase{"InFromDefault", 1.0, ZoomChange::In, 1.1},
                      StepCase{"OutFromDefault", 1.0, ZoomChange::Out, 0.9},
                      StepCase{"InToTwoThirdsFromHalf", 0.5, ZoomChange::In, 2.0 / 3.0},
                      StepCase{"OutFromThirdStepAbove", 1.5, ZoomChange::Out, 4.0 / 3.0},
                      // The engine or the file may give a step back a little off.
                      StepCase{"InFromAStepSlightlyBelow", 1.0999, ZoomChange::In, 1.2},
                      StepCase{"OutFromAStepSlightlyAbove", 1.3334, ZoomChange::Out, 1.2},
                      StepCase{"InBetweenStepsGoesToTheNextAbove", 1.05, ZoomChange::In, 1.1},
                      StepCase{"OutBetweenStepsGoesToTheNextBelow", 1.05, ZoomChange::Out, 1.0},
                      StepCase{"LargestStaysAtTheTop", 3.0, ZoomChange::In, 3.0},
                      StepCase{"SmallestStaysAtTheBottom", 0.3, ZoomChange::Out, 0.3},
                      StepCase{"ResetFromAnywhere", 2.4, ZoomChange::Reset, 1.0}),
    [](const auto& info) { return info.param.name; });

// From the smallest step, each In must land on the next listed step, so no step is skipped.
TEST(ZoomStep, InWalksEveryStepFromTheSmallestToTheLargest) {
  double level = zoom_steps().front();
  for (double step : zoom_steps().subspan(1)) {
    level = changed_zoom(level, ZoomChange::In);
    EXPECT_NEAR(level, step, 1e-9);
  }
}

struct FileCase {
  std::string name;
  std::string text;
  std::optional<double> expected;
};

class ZoomFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ZoomFile, ReadsALevelOrNothing) {
  const auto& c = GetParam();
  auto level = zoom_from_file_text(c.text);
  ASSERT_EQ(level.has_value(), c.expected.has_value()) << c.text;
  if (level) {
    // A written level comes back within 1e-4, as 2/3 does against 0.6667.
    EXPECT_NEAR(*level, *c.expected, 1e-4);
  }
}

// Text without its final newline, with a second line or extra characters, or with a value that is
// not finite or lies outside the steps gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, ZoomFile,
    ::testing::Values(FileCase{"Written", zoom_file_text(1.2), 1.2},
                      FileCase{"WrittenTwoThirds", zoom_file_text(2.0 / 3.0), 0.6667},
                      FileCase{"WithoutNewline", "1.5", std::nullopt},
                      FileCase{"Empty", "", std::nullopt}, FileCase{"CutShort", "1.", std::nullopt},
                      FileCase{"TwoLines", "1.5\n2\n", std::nullopt},
                      FileCase{"NotANumber", "gross\n", std::nullopt},
                      FileCase{"TrailingGarbage", "1.5x\n", std::nullopt},
                      FileCase{"BelowTheSteps", "0.1\n", std::nullopt},
                      FileCase{"AboveTheSteps", "30\n", std::nullopt},
                      FileCase{"NotFinite", "inf\n", std::nullopt},
                      FileCase{"Negative", "-1\n", std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumo::browser
