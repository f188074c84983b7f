// Which navigations count as the main frame's, seen from outside. The engine does not say at the
// action; the client learns it from the page's own navigate events (see
// client_script_navigation_test.cpp for every kind of script move) and, where none comes, from
// what it loaded itself, the server's redirects of that, and the action's kind and gesture. So a
// search form sent to another site, a click or the program's own load that the service redirects
// there, and a script moving the window there, reach the default browser once.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "harness/deadline.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

// Long enough for a hand-over that was going to happen to show up in the fake browser's log: the
// first one arrives well within a second on the test machines.
constexpr auto kQuiet = 3s;

class MainFrameTest : public ClientTest {
 protected:
  // Dashboard, links page, navigations page: every step a click, as a user would go.
  void open_navigations_page() {
    ASSERT_NO_FATAL_FAILURE(launch_client());
    ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kDashboard, demo::dashboard_page::kLinks));
    ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kLinks)));
    ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kLinks, demo::links_page::kNavigations));
    ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kNavigations)));
    auto top = wait_for_page(demo::colours::kNavigations, "navigations");
    ASSERT_TRUE(top) << top.error().message;
  }

  void click_on_navigations_page(demo::Block block) {
    auto top = wait_for_page(demo::colours::kNavigations, "before-click");
    ASSERT_TRUE(top) << top.error().message;
    clicked_at_ = Clock::now();
    auto clicked = click(*session_, window_, block.center_x(), *top + block.center_y());
    ASSERT_TRUE(clicked) << clicked.error().message;
  }

  // The window still shows the page of colour `band` and is the only one; the service was asked
  // for nothing since request index `from`.
  void expect_window_stayed(demo::Colour band, std::size_t from, const std::string& name) {
    auto top = wait_for_page(band, name, 2s);
    EXPECT_TRUE(top) << "the window left the page: " << top.error().message;
    auto windows = find_windows(*session_, "Vellumo");
    ASSERT_TRUE(windows) << windows.error().message;
    EXPECT_EQ(windows->size(), 1u);
    const auto requests = service_->requests();
    for (std::size_t i = from; i < requests.size(); ++i) {
      ADD_FAILURE() << "the service was asked for " << requests[i].method << " "
                    << requests[i].path;
    }
  }

  Clock::time_point clicked_at_{};
};

TEST_F(MainFrameTest, FormSentToAnotherSiteReachesTheDefaultBrowserOnce) {
  ASSERT_NO_FATAL_FAILURE(open_navigations_page());
  const std::size_t requests_before = service_->requests().size();

  ASSERT_NO_FATAL_FAILURE(click_on_navigations_page(demo::navigations_page::kSearchSubmit));
  auto handed = session_->browser().wait_for_calls(1, kPageTimeout);
  ASSERT_TRUE(handed) << "the default browser was never called: " << handed.error().message;
  const std::vector<std::string>& calls = *handed;
  // The form's GET: "q" and the field's UTF-8 text, form-encoded by WebKit ("ä" as two percent
  // bytes, space as "+", "&" escaped), kept as it is on the way to the browser.
  EXPECT_EQ(calls, std::vector<std::string>{std::string(demo::outside::kSearch) +
                                            "?q=M%C3%A4rz+%26+mehr"});
  EXPECT_TRUE(session_->browser().calls_during(kQuiet).empty());
  EXPECT_EQ(session_->browser().calls().size(), 1u);

  expect_window_stayed(demo::colours::kNavigations, requests_before, "after-form");
  EXPECT_EQ(client_stderr(), "");
}

// A script leaving on its own, with no user action behind it, still moves the window: the
// browser gets the address once and the window stays.
TEST_F(MainFrameTest, ScriptLeavingWithoutAUserActionReachesTheDefaultBrowserOnce) {
  ASSERT_NO_FATAL_FAILURE(open_navigations_page());
  ASSERT_NO_FATAL_FAILURE(click_on_navigations_page(demo::navigations_page::kAuto));
  ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kNavigationsAuto)));
  auto top = wait_for_page(demo::colours::kNavigationsAuto, "auto-page");
  ASSERT_TRUE(top) << top.error().message;

  std::size_t after_report = 0;
  auto leaving = wait_for_report(std::string(demo::report_kinds::kLeaving), 0, &after_report);
  ASSERT_TRUE(leaving) << "the page never tried to leave";
  EXPECT_EQ(*leaving, "auto");
  auto handed = session_->browser().wait_for_calls(1, kPageTimeout);
  ASSERT_TRUE(handed) << "the default browser was never called: " << handed.error().message;
  EXPECT_EQ(*handed, std::vector<std::string>{std::string(demo::outside::kAuto)});
  EXPECT_TRUE(session_->browser().calls_during(kQuiet).empty());
  expect_window_stayed(demo::colours::kNavigationsAuto, after_report, "after-auto");
  EXPECT_EQ(client_stderr(), "");
}

// A server redirect belongs to the navigation it redirects: a click that the service sends to
// another site reaches the default browser once, as a click on a link there would.
TEST_F(MainFrameTest, ServerRedirectOfAClickToAnotherSiteOpensItOnce) {
  ASSERT_NO_FATAL_FAILURE(open_navigations_page());
  const std::size_t requests_before = service_->requests().size();

  ASSERT_NO_FATAL_FAILURE(click_on_navigations_page(demo::navigations_page::kRedirectOut));
  ASSERT_TRUE(
      service_->wait_for_request("GET", demo::paths::kRedirectOut, kPageTimeout, requests_before));
  auto handed = session_->browser().wait_for_calls(1, kPageTimeout);
  ASSERT_TRUE(handed) << "the default browser was never called: " << handed.error().message;
  const std::vector<std::string>& calls = *handed;
  EXPECT_EQ(calls, std::vector<std::string>{std::string(demo::outside::kRedirected)});
  EXPECT_TRUE(session_->browser().calls_during(kQuiet).empty());
  expect_window_stayed(demo::colours::kNavigations, requests_before + 1, "after-redirect");
  EXPECT_EQ(client_stderr(), "");
}

// The program's own first load, redirected by the service to another site (as a sign-in at another
// origin would be), goes to the default browser once; the window stays blank, asking nothing more.
TEST_F(MainFrameTest, ServerRedirectOfTheProgramsOwnLoadOpensItOnce) {
  const std::string elsewhere = "https://example.org/sso";
  service_->set_redirect_override(std::string(demo::paths::kDashboard), 302, elsewhere);
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kDashboard)));
  auto handed = session_->browser().wait_for_calls(1, kPageTimeout);
  ASSERT_TRUE(handed) << "the default browser was never called: " << handed.error().message;
  const std::vector<std::string>& calls = *handed;
  EXPECT_EQ(calls, std::vector<std::string>{elsewhere});
  EXPECT_TRUE(session_->browser().calls_during(kQuiet).empty());
  EXPECT_EQ(service_->requests().size(), 1u) << "only the dashboard was asked for";
  EXPECT_EQ(client_stderr(), "");
}

// An iframe that the service keeps sending to another site (the service under its other name),
// while the program's own load (Ctrl+1, which the page leaves to the menu) waits for the held
// dashboard: the redirects are the iframe's, however long the program's load stays provisional,
// and nothing is opened. The page's script first clicks a link to the offline page's retry, which
// a page of the service cannot start.
TEST_F(MainFrameTest, IframeRedirectsWhileTheProgramsOwnLoadWaitsOpenNothing) {
  constexpr auto kHold = 3s;
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  service_->set_hold(std::string(demo::paths::kDashboard), kHold);
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kDashboard, demo::dashboard_page::kLinks));
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kLinks, demo::links_page::kFrameRedirecting));
  ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kFrameRedirect)))
      << "the iframe never asked for its page";

  std::size_t after_report = 0;
  auto retrying = wait_for_report(std::string(demo::report_kinds::kRetrying), 0, &after_report);
  ASSERT_TRUE(retrying) << "the page never clicked the retry link";
  EXPECT_FALSE(service_->wait_for_request("GET", demo::paths::kDashboard, 2s, after_report))
      << "a page of the service started the offline page's retry";
  after_report = service_->requests().size();
  ASSERT_TRUE(press_keys(*session_, window_, {"ctrl+1"}));
  ASSERT_TRUE(
      service_->wait_for_request("GET", demo::paths::kDashboard, kPageTimeout, after_report))
      << "Ctrl+1 did not load the dashboard";
  auto top = wait_for_page(demo::colours::kDashboard, "dashboard-after-hold", kHold + kPageTimeout);
  ASSERT_TRUE(top) << top.error().message;

  // The iframe was redirected again and again while the dashboard was held.
  const auto requests = service_->requests();
  std::size_t held = requests.size();
  for (std::size_t i = after_report; i < requests.size(); ++i) {
    if (requests[i].path == demo::paths::kDashboard) {
      held = i;
      break;
    }
  }
  std::size_t redirects_while_held = 0;
  std::size_t framed = 0;
  for (std::size_t i = held; i < requests.size(); ++i) {
    if (requests[i].path == demo::paths::kFrameRedirect)
      ++redirects_while_held;
    if (requests[i].path == demo::paths::kFramed)
      ++framed;
  }
  EXPECT_GE(redirects_while_held, 3u) << "the scenario did not happen: too few iframe redirects";
  // For the record: with WebKitGTK 2.50 the client cannot tell at the action whose redirect it is,
  // lets the request go, and refuses the sub-frame's response.
  RecordProperty("redirect_targets_asked_for_while_held", std::to_string(framed));

  const auto opened = session_->browser().calls_during(1s);
  EXPECT_TRUE(opened.empty()) << "the default browser got " << opened.front();
  const auto all = session_->browser().calls();
  EXPECT_TRUE(all.empty()) << "the default browser got " << all.size() << " calls, the first "
                           << all.front();
  EXPECT_EQ(client_stderr(), "");
}

// A timer that moves the window long after the click that set it (1.5 s, past the short delay
// for which the engine lends a click's gesture to a timer) moves the main frame all the same: the
// browser gets the address once.
TEST_F(MainFrameTest, TimerLeavingLongAfterAClickReachesTheDefaultBrowserOnce) {
  ASSERT_NO_FATAL_FAILURE(open_navigations_page());
  const std::size_t requests_before = service_->requests().size();

  ASSERT_NO_FATAL_FAILURE(click_on_navigations_page(demo::navigations_page::kTimer));
  std::size_t after_report = 0;
  auto leaving =
      wait_for_report(std::string(demo::report_kinds::kLeaving), requests_before, &after_report);
  ASSERT_TRUE(leaving) << "the timer never fired";
  EXPECT_EQ(*leaving, "timer");
  const auto fired_after = Clock::now() - clicked_at_;
  EXPECT_GE(fired_after, demo::navigations_page::kTimerDelay);
  auto handed = session_->browser().wait_for_calls(1, kPageTimeout);
  ASSERT_TRUE(handed) << "the default browser was never called: " << handed.error().message;
  EXPECT_EQ(*handed, std::vector<std::string>{std::string(demo::outside::kTimer)});
  EXPECT_TRUE(session_->browser().calls_during(kQuiet).empty());
  expect_window_stayed(demo::colours::kNavigations, after_report, "after-timer");
  EXPECT_EQ(client_stderr(), "");
}

}  // namespace
}  // namespace vellumo::e2e
