// The page's navigate reports as the shell keeps them, and the listener's set-up. No display
// needed.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <string>

#include "shell/gtk/frame_report_queue.h"
#include "shell/gtk/frame_reports.h"
#include "shell/gtk/gobject_ptr.h"

namespace vellumo::shell::gtk {
namespace {

using namespace std::chrono_literals;
using R = FrameReport;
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

// With the engine's navigation API the listener is set up and its channel taken; an engine
// without the feature is left exactly as it was, and the client decides as it did without
// reports.
TEST(FrameListener, IsSetUpOnlyWhereTheEngineHasTheFeature) {
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "feature present" : "feature missing");
    auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    auto manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    EXPECT_EQ(install_frame_listener(settings.get(), manager.get(),
                                     present ? "NavigationAPI" : "NoSuchFeature"),
              present);

    WebKitFeatureList* all = webkit_settings_get_all_features();
    bool enabled = false;
    for (gsize i = 0; i < webkit_feature_list_get_length(all); ++i) {
      WebKitFeature* f = webkit_feature_list_get(all, i);
      if (g_strcmp0(webkit_feature_get_identifier(f), "NavigationAPI") == 0)
        enabled = webkit_settings_get_feature_enabled(settings.get(), f);
    }
    webkit_feature_list_unref(all);
    EXPECT_EQ(enabled, present) << "the navigation API's switch";
    // The channel is taken only where the listener was set up.
    EXPECT_EQ(webkit_user_content_manager_register_script_message_handler(manager.get(), "frames",
                                                                          "vellumo-frames"),
              !present);
  }
}

}  // namespace
}  // namespace vellumo::shell::gtk
