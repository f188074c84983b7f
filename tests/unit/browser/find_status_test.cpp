/*
 * Drives the find bar's status through sequences of steps and checks the label find_label gives at
 * the end. Each case starts from a new search, folds its steps through apply, and compares the
 * label. The cases cover counting, wrapping at both ends, the empty label before a count or after
 * clearing, and a new search text starting over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/browser/find_status.h"

namespace vellumo::browser {
namespace {

// What happens in the find bar, in order, and the label after the last step.
enum class Step { Count0, Count1, Count12, Next, Previous, NewText, Cleared };

struct FindCase {
  std::string name;
  std::vector<Step> steps;
  std::string label;
};

// Turns each step into one call: counts go to find_counted, moves to find_moved with true meaning
// next, and new or cleared text begin a fresh status that drops the old one.
FindStatus apply(FindStatus s, Step step) {
  switch (step) {
    case Step::Count0:
      return find_counted(s, 0);
    case Step::Count1:
      return find_counted(s, 1);
    case Step::Count12:
      return find_counted(s, 12);
    case Step::Next:
      return find_moved(s, true);
    case Step::Previous:
      return find_moved(s, false);
    case Step::NewText:
      return find_started(true);
    case Step::Cleared:
      return find_started(false);
  }
  // Reached only for a value outside the enumeration, which leaves the status as it was.
  return s;
}

class FindLabel : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindLabel, SaysWhichMatchShows) {
  // Every sequence begins as if text had been typed, so an empty step list checks the label before
  // any count.
  FindStatus s = find_started(true);
  for (Step step : GetParam().steps)
    s = apply(s, step);
  EXPECT_EQ(find_label(s), GetParam().label);
}

using enum Step;
INSTANTIATE_TEST_SUITE_P(
    Sequences, FindLabel,
    ::testing::Values(
        FindCase{"NothingBeforeTheCount", {}, ""},
        FindCase{"FirstMatchOnceCounted", {Count12}, "1 von 12"},
        FindCase{"NextTwice", {Count12, Next, Next}, "3 von 12"},
        FindCase{"PreviousWrapsToTheLast", {Count12, Previous}, "12 von 12"},
        FindCase{"NextWrapsToTheFirst", {Count12, Previous, Next}, "1 von 12"},
        FindCase{"OneMatchStaysFirst", {Count1, Next, Previous}, "1 von 1"},
        FindCase{"NoMatch", {Count0, Next}, "Keine Treffer"},
        FindCase{"NewTextStartsAgain", {Count12, Next, NewText}, ""},
        FindCase{"NewTextCountedStartsAtOne", {Count12, Next, Next, NewText, Count12}, "1 von 12"},
        FindCase{"MovesBeforeTheCountAreNotCounted", {Next, Count12}, "1 von 12"},
        FindCase{"ClearedSaysNothing", {Count12, Cleared, Count12}, ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumo::browser
