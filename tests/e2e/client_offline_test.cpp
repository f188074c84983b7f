// The offline page, seen from outside: a service that is down, answers 5xx to the main frame, or a
// web content process that dies all end on the German offline page, whose "Erneut versuchen"
// brings the dashboard back; the page is loaded again when its own process dies, up to three
// times in a row. A 404 is the service's own page and a 503 inside an iframe leaves
// the page alone.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "harness/deadline.h"
#include "harness/process_stats.h"
#include "harness/temp_dir.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

// The offline page's "Erneut versuchen" button on its white page.
constexpr Rgb kRetryButton{0x25, 0x4d, 0xe4};
constexpr Rgb kWhite{0xff, 0xff, 0xff};
// The button of the toolkit's notice over a page that cannot be shown (the theme's accent).
constexpr Rgb kNoticeButton{0x35, 0x84, 0xe4};
constexpr auto kQuiet = 3s;

// The retry button, if the image shows the offline page: a button-sized area of its blue on a
// mostly white page (below their band, the demo pages are light grey).
std::optional<Rect> offline_button(const Image& image) {
  // The button is about 150x40 pixels; its white label takes a share of it.
  auto box = colour_box(image, kRetryButton, 2000);
  if (!box || box->width > 400 || box->height > 120) {
    return std::nullopt;
  }
  if (fraction_near(image, kWhite, 4) < 0.8) {
    return std::nullopt;
  }
  return box;
}

class OfflinePageTest : public ClientTest {
 protected:
  // Polls screenshots until the offline page shows; where its button is. Keeps the last
  // screenshot as artefact NAME.png.
  Result<Rect> wait_for_offline_page(const std::string& name,
                                     std::chrono::milliseconds timeout = kPageTimeout) {
    std::optional<Rect> button;
    std::string last;
    poll_until(
        [&] {
          auto image = capture_window(*session_, window_, name);
          if (!image) {
            last = image.error().message;
            return false;
          }
          button = offline_button(*image);
          last = "most of the window is " + to_hex(dominant_colour(*image));
          return button.has_value();
        },
        timeout, 250ms);
    if (button) {
      return *button;
    }
    return fail("no offline page within " + std::to_string(timeout.count()) + " ms: " + last);
  }

  // The offline page shows and nothing of the dashboard does; where its button is, if asked.
  void expect_offline_page(const std::string& name, Rect* button_out = nullptr) {
    auto button = wait_for_offline_page(name);
    ASSERT_TRUE(button) << button.error().message;
    auto image = capture_window(*session_, window_, name);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_FALSE(band_top(*image, to_rgb(demo::colours::kDashboard)))
        << "the dashboard's band shows on the offline page";
    if (button_out != nullptr) {
      *button_out = *button;
    }
  }

  void click_retry(const Rect& button) {
    auto clicked =
        click(*session_, window_, button.x + button.width / 2, button.y + button.height / 2);
    ASSERT_TRUE(clicked) << clicked.error().message;
  }

  // The one web content process of the client, once there is one.
  Result<pid_t> wait_for_web_process() {
    std::vector<pid_t> found;
    poll_until(
        [&] {
          found = web_content_processes(client_->pid());
          return found.size() == 1;
        },
        kPageTimeout, 50ms);
    if (found.size() != 1) {
      return fail("expected one web content process, found " + std::to_string(found.size()));
    }
    return found.front();
  }

  // The one web content process of the client once it is another than `gone`, which ended.
  Result<pid_t> wait_for_web_process_after(pid_t gone) {
    std::vector<pid_t> found;
    poll_until(
        [&] {
          found = web_content_processes(client_->pid());
          return found.size() == 1 && found.front() != gone;
        },
        kPageTimeout, 50ms);
    if (found.size() != 1 || found.front() == gone) {
      return fail("no new web content process; found " + std::to_string(found.size()));
    }
    return found.front();
  }

  // Polls screenshots for the whole quiet period; the first one that does not show `band` fails.
  void expect_page_stays(demo::Colour band, const std::string& name) {
    const auto until = Clock::now() + kQuiet;
    while (Clock::now() < until) {
      auto top = wait_for_page(band, name, 1s);
      ASSERT_TRUE(top) << "the page went away: " << top.error().message;
      std::this_thread::sleep_for(250ms);
    }
  }
};

TEST_F(OfflinePageTest, ServiceDownAtStartThenRetryBringsTheDashboard) {
  service_.reset();
  ASSERT_NO_FATAL_FAILURE(launch_client());
  Rect button;
  ASSERT_NO_FATAL_FAILURE(expect_offline_page("offline-at-start", &button));

  // Retry while the service is still down: the offline page stays, ready for the next try.
  ASSERT_NO_FATAL_FAILURE(click_retry(button));
  std::this_thread::sleep_for(1s);
  ASSERT_NO_FATAL_FAILURE(expect_offline_page("offline-after-failed-retry", &button));

  demo::ServiceOptions options;
  options.port = VELLUMO_E2E_PORT;
  auto service = demo::DemoService::start(options);
  ASSERT_TRUE(service) << service.error().message;
  service_ = std::move(service).value();
  // The client does not poll on its own: whatever the service hears comes from the click.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(service_->requests().empty());

  const auto clicked_at = Clock::now();
  ASSERT_NO_FATAL_FAILURE(click_retry(button));
  ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kDashboard)));
  const auto requested_after = Clock::now() - clicked_at;
  auto top = wait_for_page(demo::colours::kDashboard, "dashboard-after-retry");
  ASSERT_TRUE(top) << top.error().message;
  const auto shown_after = Clock::now() - clicked_at;
  EXPECT_EQ(service_->requests().front().path, demo::paths::kDashboard);
  EXPECT_EQ(client_stderr(), "");

  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  // "On screen" is as seen by screenshot polling: late by up to one round, a screenshot (timed
  // here) plus 250 ms.
  const auto capture_started = Clock::now();
  (void)capture_window(*session_, window_, "dashboard-after-retry");
  const auto capture_ms = duration_cast<milliseconds>(Clock::now() - capture_started).count();
  const auto request_ms = duration_cast<milliseconds>(requested_after).count();
  const auto shown_ms = duration_cast<milliseconds>(shown_after).count();
  RecordProperty("retry_to_dashboard_request_ms", std::to_string(request_ms));
  RecordProperty("retry_to_dashboard_shown_ms", std::to_string(shown_ms));
  std::cout << "\"Erneut versuchen\" to GET /dashboard: " << request_ms
            << " ms; to dashboard on screen: " << shown_ms << " ms (one screenshot takes "
            << capture_ms << " ms)\n";
}

// After a retry the history holds nothing from before the failure that could be shown: the
// page's own history.back() leaves the dashboard where it is, neither the offline page nor an
// empty page comes (the window once went white there, on the blank page it was built on).
TEST_F(OfflinePageTest, BackAfterARetryStaysOnTheDashboard) {
  service_->set_status_override(std::string(demo::paths::kDashboard), 503);
  ASSERT_NO_FATAL_FAILURE(launch_client());
  Rect button;
  ASSERT_NO_FATAL_FAILURE(expect_offline_page("offline", &button));
  service_->clear_overrides();
  ASSERT_NO_FATAL_FAILURE(click_retry(button));
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard-after-retry"));

  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kDashboard, demo::dashboard_page::kBack));
  ASSERT_NO_FATAL_FAILURE(expect_page_stays(demo::colours::kDashboard, "after-back"));
  EXPECT_EQ(client_stderr(), "");
}

// A dashboard page that is one big link to the client's offline page, below its band.
std::string link_to_offline_page() {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Link</title><style>"
         "html,body{margin:0;background:" +
         demo::css_hex(demo::colours::kBackground) +
         "}#band{position:absolute;left:0;top:0;width:100%;height:" +
         std::to_string(demo::layout::kBandHeight) +
         "px;background:" + demo::css_hex(demo::colours::kDashboard) +
         "}a{position:absolute;left:0;top:120px;width:100%;height:500px;display:block}"
         "</style></head><body><div id=\"band\"></div>"
         "<a href=\"vellumo://localhost/error.html\">offline</a></body></html>\n";
}

// The offline page says the service cannot be reached: a page's link to it does not show it over
// a service that answers. Only the client's own loads show it.
TEST_F(OfflinePageTest, APagesLinkToTheOfflinePageShowsNothing) {
  service_->set_page_override(std::string(demo::paths::kDashboard), link_to_offline_page());
  ASSERT_NO_FATAL_FAILURE(launch_client());
  auto top = wait_for_page(demo::colours::kDashboard, "link-page");
  ASSERT_TRUE(top) << top.error().message;
  ASSERT_TRUE(click(*session_, window_, 400, *top + 300));
  const auto until = Clock::now() + kQuiet;
  while (Clock::now() < until) {
    auto image = capture_window(*session_, window_, "after-click");
    ASSERT_TRUE(image) << image.error().message;
    ASSERT_FALSE(offline_button(*image)) << "the link showed the offline page";
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_TRUE(wait_for_page(demo::colours::kDashboard, "stayed"));
  EXPECT_EQ(client_stderr(), "");
}

// The first page of a window has nothing before it: Back there leaves it where it is (the window
// once went white, on the empty page it had been built on).
TEST_F(OfflinePageTest, BackAtTheFirstPageStaysOnIt) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kDashboard, demo::dashboard_page::kBack));
  ASSERT_NO_FATAL_FAILURE(expect_page_stays(demo::colours::kDashboard, "after-back"));
  EXPECT_EQ(client_stderr(), "");
}

// Back from the offline page to the service page before it leaves a forward entry for the
// offline page; going forward must not show it over a service that answers.
TEST_F(OfflinePageTest, ForwardNeverBringsTheOfflinePageBack) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kDashboard, demo::dashboard_page::kLinks));
  ASSERT_TRUE(wait_for_page(demo::colours::kLinks, "links"));
  service_->set_status_override(std::string(demo::paths::kDashboard), 503);
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kLinks, demo::links_page::kDashboard));
  ASSERT_NO_FATAL_FAILURE(expect_offline_page("offline"));
  service_->clear_overrides();

  ASSERT_TRUE(press_keys(*session_, window_, {"alt+Left"}));
  ASSERT_TRUE(wait_for_page(demo::colours::kLinks, "back-to-links"));
  ASSERT_TRUE(press_keys(*session_, window_, {"alt+Right"}));
  const auto until = Clock::now() + kQuiet;
  while (Clock::now() < until) {
    auto image = capture_window(*session_, window_, "after-forward");
    ASSERT_TRUE(image) << image.error().message;
    ASSERT_FALSE(offline_button(*image)) << "Alt+Right showed the offline page";
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_EQ(client_stderr(), "");
}

// A reload key on the offline page does what its button does: the dashboard comes, and going back
// from there does not bring the offline page again, as after the button.
TEST_F(OfflinePageTest, ReloadKeyOnTheOfflinePageRetries) {
  service_->set_status_override(std::string(demo::paths::kDashboard), 503);
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(expect_offline_page("offline"));
  service_->clear_overrides();
  const std::size_t from = service_->requests().size();
  ASSERT_TRUE(press_keys(*session_, window_, {"F5"}));
  EXPECT_TRUE(
      service_->wait_for_request("GET", std::string(demo::paths::kDashboard), kPageTimeout, from));
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard-after-reload"));

  ASSERT_TRUE(press_keys(*session_, window_, {"alt+Left"}));
  ASSERT_NO_FATAL_FAILURE(expect_page_stays(demo::colours::kDashboard, "after-alt-left"));
}

// ---- what the service answers the first page ----

struct AnswerCase {
  std::string name;
  int status = 0;
  bool offline = false;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class ServiceAnswerTest : public OfflinePageTest,
                          public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ServiceAnswerTest, MainFrameStatusDecidesBetweenOfflineAndServicePage) {
  const auto& c = GetParam();
  service_->set_status_override(std::string(demo::paths::kDashboard), c.status);
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kDashboard)));
  if (c.offline) {
    ASSERT_NO_FATAL_FAILURE(expect_offline_page("answer"));
    EXPECT_FALSE(wait_for_page(demo::colours::kStatus, "answer", 0ms))
        << "the service's error page shows";
  } else {
    auto top = wait_for_page(demo::colours::kStatus, "answer");
    ASSERT_TRUE(top) << top.error().message;
    auto image = capture_window(*session_, window_, "answer");
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_FALSE(offline_button(*image));
  }
  EXPECT_EQ(client_stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Dashboard, ServiceAnswerTest,
                         ::testing::Values(AnswerCase{"ServiceUnavailable503", 503, true},
                                           AnswerCase{"Status599", 599, true},
                                           AnswerCase{"NotFound404", 404, false},
                                           AnswerCase{"ClientError499", 499, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(OfflinePageTest, ClickOnALinkAnswering500ShowsTheOfflinePage) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(
      click_block(demo::colours::kDashboard, demo::dashboard_page::kServerError));
  ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kStatusPrefix) + "500"));
  Rect button;
  ASSERT_NO_FATAL_FAILURE(expect_offline_page("offline-after-500", &button));

  // And back: the service is up, so one retry brings the dashboard.
  const std::size_t from = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(click_retry(button));
  EXPECT_TRUE(service_->wait_for_request("GET", demo::paths::kDashboard, kPageTimeout, from));
  auto top = wait_for_page(demo::colours::kDashboard, "dashboard-after-retry");
  EXPECT_TRUE(top) << top.error().message;
}

TEST_F(OfflinePageTest, IframeAnswering503LeavesThePageAlone) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(
      click_block(demo::colours::kDashboard, demo::dashboard_page::kFrameFailing));
  ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kStatusPrefix) + "503"));
  auto top = wait_for_page(demo::colours::kFrames, "frame-page");
  ASSERT_TRUE(top) << top.error().message;

  // The iframe shows the service's 503 page: its band fills the top of the frame.
  const demo::Block frame = demo::frame_pages::kFrame;
  const bool frame_shows_it = poll_until(
      [&] {
        auto image = capture_window(*session_, window_, "frame-content");
        return image &&
               fraction_near(*image, to_rgb(demo::colours::kStatus), 6,
                             Rect{frame.x + 10, *top + frame.y + 10, frame.width - 20, 40}) > 0.9;
      },
      kPageTimeout, 250ms);
  EXPECT_TRUE(frame_shows_it) << "the iframe does not show the service's 503 page";

  ASSERT_NO_FATAL_FAILURE(expect_page_stays(demo::colours::kFrames, "frame-page-later"));
  auto image = capture_window(*session_, window_, "frame-page-later");
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_FALSE(colour_box(*image, kRetryButton, 200)) << "something of the offline page shows";
  EXPECT_EQ(client_stderr(), "");
}

// ---- the web content process ends ----

TEST_F(OfflinePageTest, KilledWebContentShowsTheOfflinePage) {
  ASSERT_NO_FATAL_FAILURE(launch_client({kOneWebProcess}));
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  auto web = wait_for_web_process();
  ASSERT_TRUE(web) << web.error().message;
  ASSERT_EQ(::kill(*web, SIGKILL), 0);

  Rect button;
  ASSERT_NO_FATAL_FAILURE(expect_offline_page("offline-after-kill", &button));
  // The offline page needs a web content process of its own.
  auto replacement = wait_for_web_process();
  ASSERT_TRUE(replacement) << replacement.error().message;
  EXPECT_NE(*replacement, *web);
  EXPECT_TRUE(client_->running());
  EXPECT_EQ(client_stderr(), "");

  // And the way back works.
  const std::size_t from = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(click_retry(button));
  EXPECT_TRUE(service_->wait_for_request("GET", demo::paths::kDashboard, kPageTimeout, from));
  auto top = wait_for_page(demo::colours::kDashboard, "dashboard-after-retry");
  EXPECT_TRUE(top) << top.error().message;
}

// A page load into a view whose web content process has gone starts a new one: after a crash
// while the offline page shows, a new process appears and the page is back, retry and all,
// without the client asking the service for anything on its own.
TEST_F(OfflinePageTest, CrashWhileTheOfflinePageShowsLoadsItAgain) {
  service_->set_status_override(std::string(demo::paths::kDashboard), 503);
  ASSERT_NO_FATAL_FAILURE(launch_client({kOneWebProcess}));
  ASSERT_NO_FATAL_FAILURE(expect_offline_page("offline"));
  auto web = wait_for_web_process();
  ASSERT_TRUE(web) << web.error().message;

  const std::size_t requests_before = service_->requests().size();
  ASSERT_EQ(::kill(*web, SIGKILL), 0);
  ASSERT_TRUE(poll_until([&] { return gone_or_zombie(*web); }, 5s));
  auto replacement = wait_for_web_process_after(*web);
  ASSERT_TRUE(replacement) << "the offline page was not loaded again: "
                           << replacement.error().message;
  Rect button;
  ASSERT_NO_FATAL_FAILURE(expect_offline_page("offline-after-kill", &button));
  EXPECT_EQ(service_->requests().size(), requests_before);
  EXPECT_TRUE(client_->running());
  EXPECT_EQ(client_stderr(), "");

  // The page is live, not a picture of the one that went: its retry brings the dashboard.
  service_->clear_overrides();
  const std::size_t from = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(click_retry(button));
  EXPECT_TRUE(service_->wait_for_request("GET", demo::paths::kDashboard, kPageTimeout, from));
  auto top = wait_for_page(demo::colours::kDashboard, "dashboard-after-retry");
  EXPECT_TRUE(top) << top.error().message;
}

// A web content process that ends again and again is restarted for the offline page three times;
// after the fourth end a notice covers the view, and standard error says why in one line.
TEST_F(OfflinePageTest, WebContentThatKeepsEndingIsRestartedThreeTimes) {
  service_->set_status_override(std::string(demo::paths::kDashboard), 503);
  ASSERT_NO_FATAL_FAILURE(launch_client({kOneWebProcess}));
  ASSERT_NO_FATAL_FAILURE(expect_offline_page("offline"));
  auto web = wait_for_web_process();
  ASSERT_TRUE(web) << web.error().message;

  for (int restart = 1; restart <= 3; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    ASSERT_EQ(::kill(*web, SIGKILL), 0);
    ASSERT_TRUE(poll_until([&] { return gone_or_zombie(*web); }, 5s));
    auto next = wait_for_web_process_after(*web);
    ASSERT_TRUE(next) << next.error().message;
    web = next;
    // A web content process killed before it has told the UI process its PID takes the UI
    // process down with it (WebKitGTK 2.50: "readPIDFromPeer: Unexpected short read"), so each
    // one is given the time to start before it is killed.
    std::this_thread::sleep_for(1s);
    ASSERT_NO_FATAL_FAILURE(expect_offline_page("offline-restart-" + std::to_string(restart)));
  }
  EXPECT_EQ(client_stderr(), "");

  ASSERT_EQ(::kill(*web, SIGKILL), 0);
  ASSERT_TRUE(poll_until([&] { return gone_or_zombie(*web); }, 5s));
  std::this_thread::sleep_for(kQuiet);
  EXPECT_TRUE(web_content_processes(client_->pid()).empty())
      << "a fourth web content process started for the offline page";
  EXPECT_EQ(client_stderr(),
            "Vellumo stopped reloading the offline page: the web content process keeps ending\n");
  EXPECT_TRUE(client_->running());

  // The frozen page does not pass for a live one: the toolkit's notice covers it, and its button
  // is the retry.
  std::optional<Rect> notice;
  poll_until(
      [&] {
        auto image = capture_window(*session_, window_, "after-fourth-kill");
        notice = image ? colour_box(*image, kNoticeButton, 500) : std::nullopt;
        return notice && !colour_box(*image, kRetryButton, 200);
      },
      10s, 250ms);
  ASSERT_TRUE(notice) << "no notice over the page of the ended process";
  service_->clear_overrides();
  const std::size_t from = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(click_retry(*notice));
  EXPECT_TRUE(service_->wait_for_request("GET", demo::paths::kDashboard, kPageTimeout, from));
  auto top = wait_for_page(demo::colours::kDashboard, "dashboard-after-notice");
  EXPECT_TRUE(top) << top.error().message;
}

}  // namespace
}  // namespace vellumo::e2e
