// The page's navigate reports as the shell keeps them, and the listener's set-up. No display
// needed.
#include <gtest/gtest.h>

#include <string>

#include "shell/gtk/navigation/frame_report_queue.h"
#include "shell/gtk/navigation/frame_reports.h"

namespace vellumo::shell::gtk {
namespace {

using namespace std::chrono_literals;
using R = policy::FrameReport;
const auto t0 = FrameReportQueue::Clock::time_point{} + 1h;

struct MessageCase {
  const char* text;
  bool parses;
  bool withdrawn;
  R frame;
  const char* url;
};

TEST(PageMessage, ParsesOnlyTheListenersFourForms) {
  const MessageCase cases[] = {
      {"T https://example.org/a", true, false, R::TopWindow, "https://example.org/a"},
      {"N https://example.org/a#part", true, false, R::NestedWindow, "https://example.org/a"},
      {"t https://example.org/a", true, true, R::TopWindow, "https://example.org/a"},
      {"n https://example.org/a", true, true, R::NestedWindow, "https://example.org/a"},
      {"X https://example.org/a", false, false, R::None, ""},
      {"Thttps://example.org/a", false, false, R::None, ""},
      {"T ", false, false, R::None, ""},
      {"", false, false, R::None, ""},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto m = parse_page_message(c.text);
    ASSERT_EQ(m.has_value(), c.parses);
    if (!m)
      continue;
    EXPECT_EQ(m->withdrawn, c.withdrawn);
    EXPECT_EQ(m->frame, c.frame);
    EXPECT_EQ(m->url, c.url);
  }
}

TEST(FrameReportQueue, EachReportAnswersOneQuestionAboutItsUrl) {
  FrameReportQueue q;
  q.add("https://example.org/a", R::NestedWindow, t0);
  q.add("https://example.org/a", R::TopWindow, t0 + 1ms);
  q.add("https://example.org/b", R::TopWindow, t0 + 2ms);
  EXPECT_EQ(q.take("https://example.org/c", t0 + 3ms), R::None);
  EXPECT_EQ(q.take("https://example.org/a", t0 + 3ms), R::NestedWindow) << "oldest first";
  EXPECT_EQ(q.take("https://example.org/a", t0 + 3ms), R::TopWindow);
  EXPECT_EQ(q.take("https://example.org/a", t0 + 3ms), R::None) << "used up";
  EXPECT_EQ(q.take("https://example.org/b", t0 + 3ms), R::TopWindow);
}

TEST(FrameReportQueue, AWithdrawnReportAnswersNothing) {
  FrameReportQueue q;
  q.add("https://example.org/a", R::TopWindow, t0);
  q.withdraw("https://example.org/a", R::NestedWindow);  // another window's: stays
  q.withdraw("https://example.org/b", R::TopWindow);     // another URL's: stays
  EXPECT_EQ(q.size(), 1u);
  q.withdraw("https://example.org/a", R::TopWindow);
  EXPECT_EQ(q.take("https://example.org/a", t0), R::None);
}

TEST(FrameReportQueue, IsBoundedInTimeAndLength) {
  FrameReportQueue q;
  q.add("https://example.org/old", R::TopWindow, t0);
  EXPECT_EQ(q.take("https://example.org/old", t0 + FrameReportQueue::kLifetime), R::None)
      << "a report outlived its lifetime";

  for (std::size_t i = 0; i <= FrameReportQueue::kCapacity; ++i)
    q.add("https://example.org/" + std::to_string(i), R::TopWindow, t0);
  EXPECT_EQ(q.size(), FrameReportQueue::kCapacity);
  EXPECT_EQ(q.take("https://example.org/0", t0), R::None) << "the oldest makes room";
  EXPECT_EQ(q.take("https://example.org/1", t0), R::TopWindow);
}

// The listener is set up only where this lookup finds the navigation API; where it does not (an
// engine without the feature), the view gets no reports and the client decides as it did
// without them (the handler tests pin that side).
TEST(FrameListener, IsSetUpOnlyWhereTheEngineHasTheFeature) {
  EXPECT_TRUE(engine_has_feature(kNavigationApiFeature))
      << "this engine should have the navigation API";
  EXPECT_FALSE(engine_has_feature("NoSuchFeature"));
  EXPECT_FALSE(engine_has_feature(""));
}

}  // namespace
}  // namespace vellumo::shell::gtk
