// Where a link goes, seen from outside: links to other sites and to the browser-only path reach
// the default browser exactly once while the window stays where it was; an iframe of another site
// opens nothing; mailto:, tel:, data: and addresses with credentials do nothing at all; and a
// default browser that cannot be started costs one line on standard error, not the client.

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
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

constexpr std::string_view kBrowserFailure = "Vellumo could not open the system browser: ";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    out.push_back(line);
  }
  return out;
}

class LinkPolicyTest : public ClientTest {
 protected:
  void open_links_page() {
    ASSERT_NO_FATAL_FAILURE(launch_client());
    ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kDashboard, demo::dashboard_page::kLinks));
    ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kLinks)));
    auto top = wait_for_page(demo::colours::kLinks, "links");
    ASSERT_TRUE(top) << top.error().message;
  }

  // Clicks `block` on the links page, already on screen.
  void click_link(demo::Block block) {
    auto top = wait_for_page(demo::colours::kLinks, "before-click");
    ASSERT_TRUE(top) << top.error().message;
    clicked_at_ = Clock::now();
    auto clicked = click(*session_, window_, block.center_x(), *top + block.center_y());
    ASSERT_TRUE(clicked) << clicked.error().message;
  }

  // The window still shows the links page, nothing else was opened, and the service was not asked
  // for anything since request index `from`.
  void expect_window_stayed(std::size_t from, const std::string& name) {
    auto top = wait_for_page(demo::colours::kLinks, name, 2s);
    EXPECT_TRUE(top) << "the window left the links page: " << top.error().message;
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

// ---- handed to the default browser ----

struct HandOverCase {
  std::string name;
  demo::Block link;
  // The path on the service origin, or a whole outside address.
  std::string target;
  bool on_service_origin = false;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const HandOverCase& c, std::ostream* os) {
  *os << c.name;
}

class HandOverTest : public LinkPolicyTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HandOverTest, DefaultBrowserGetsTheAddressOnceAndTheWindowStays) {
  const auto& c = GetParam();
  const std::string expected = c.on_service_origin ? service_->origin() + c.target : c.target;
  ASSERT_NO_FATAL_FAILURE(open_links_page());
  const std::size_t requests_before = service_->requests().size();

  ASSERT_NO_FATAL_FAILURE(click_link(c.link));
  std::vector<std::string> calls;
  const bool arrived = poll_until(
      [&] {
        calls = session_->browser().calls();
        return !calls.empty();
      },
      kPageTimeout, 10ms);
  const auto handed_after = Clock::now() - clicked_at_;
  ASSERT_TRUE(arrived) << "the default browser was never called";
  EXPECT_EQ(calls, std::vector<std::string>{expected});
  // Exactly once: nothing more arrives afterwards.
  EXPECT_TRUE(session_->browser().calls_during(kQuiet).empty());
  EXPECT_EQ(session_->browser().calls().size(), 1u);

  expect_window_stayed(requests_before, "after-hand-over");
  EXPECT_EQ(client_stderr(), "");

  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(handed_after).count();
  RecordProperty("click_to_browser_ms", std::to_string(ms));
  std::cout << "click to the default browser's log line: " << ms << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Links, HandOverTest,
                         ::testing::Values(HandOverCase{"AnotherSite", demo::links_page::kElsewhere,
                                                        std::string(demo::outside::kElsewhere)},
                                           HandOverCase{"BrowserOnlyPathOnTheServiceOrigin",
                                                        demo::links_page::kBrowserOnly,
                                                        std::string(demo::paths::kBrowserOnly),
                                                        true}),
                         [](const auto& info) { return info.param.name; });

// ---- refused ----

struct RefusedCase {
  std::string name;
  demo::Block link;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedLinkTest : public LinkPolicyTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLinkTest, NothingOpensNothingLoadsNothingIsPrinted) {
  ASSERT_NO_FATAL_FAILURE(open_links_page());
  const std::size_t requests_before = service_->requests().size();
  const std::string stderr_before = client_stderr();

  ASSERT_NO_FATAL_FAILURE(click_link(GetParam().link));
  EXPECT_TRUE(session_->browser().calls_during(kQuiet).empty());
  EXPECT_TRUE(session_->browser().calls().empty());
  // For the address with credentials on the service origin, loading it would have been a request
  // for /dashboard.
  expect_window_stayed(requests_before, "after-refused-click");
  EXPECT_EQ(client_stderr(), stderr_before);
  EXPECT_TRUE(client_->running());
}

INSTANTIATE_TEST_SUITE_P(Links, RefusedLinkTest,
                         ::testing::Values(RefusedCase{"Mailto", demo::links_page::kMailto},
                                           RefusedCase{"Tel", demo::links_page::kTel},
                                           RefusedCase{"Data", demo::links_page::kData},
                                           RefusedCase{"ServiceOriginWithCredentials",
                                                       demo::links_page::kCredentials}),
                         [](const auto& info) { return info.param.name; });

// ---- the same kind of address inside an iframe ----

TEST_F(LinkPolicyTest, IframeOfAnotherSiteOpensNothing) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(
      click_block(demo::colours::kDashboard, demo::dashboard_page::kFrameExternal));
  ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kFrameExternal)));
  ASSERT_TRUE(wait_for_page(demo::colours::kFrames, "frame-page"));
  // The iframe's own load of https://example.org/embedded is decided as soon as the page is laid
  // out; a wrong main-frame answer would hand it to the browser within the quiet period.
  EXPECT_TRUE(session_->browser().calls_during(kQuiet).empty());
  EXPECT_TRUE(session_->browser().calls().empty());
  auto top = wait_for_page(demo::colours::kFrames, "after-quiet", 2s);
  EXPECT_TRUE(top) << "the window left the frame page: " << top.error().message;
  EXPECT_EQ(client_stderr(), "");
}

// ---- no default browser ----

class NoDefaultBrowserTest : public LinkPolicyTest {
 protected:
  void configure_session(SessionOptions& options) override { options.default_browser = false; }
};

TEST_F(NoDefaultBrowserTest, OneLineOnStandardErrorAndTheClientCarriesOn) {
  ASSERT_NO_FATAL_FAILURE(open_links_page());
  const std::size_t before = client_stderr().size();

  ASSERT_NO_FATAL_FAILURE(click_link(demo::links_page::kElsewhere));
  const bool reported =
      poll_until([&] { return client_stderr().find(kBrowserFailure, before) != std::string::npos; },
                 kPageTimeout, 20ms);
  ASSERT_TRUE(reported) << "no failure line; standard error since the click:\n"
                        << client_stderr().substr(before);
  std::this_thread::sleep_for(kQuiet);
  const auto lines = lines_of(client_stderr().substr(before));
  ASSERT_EQ(lines.size(), 1u) << client_stderr().substr(before);
  EXPECT_EQ(lines[0].rfind(kBrowserFailure, 0), 0u) << lines[0];
  EXPECT_GT(lines[0].size(), kBrowserFailure.size()) << "the line carries no reason";

  // Still running and still answering: the window stays on the links page and the next click
  // loads the dashboard.
  ASSERT_TRUE(client_->running());
  const std::size_t requests_before = service_->requests().size();
  ASSERT_NO_FATAL_FAILURE(click_link(demo::links_page::kDashboard));
  EXPECT_TRUE(
      service_->wait_for_request("GET", demo::paths::kDashboard, kPageTimeout, requests_before));
  auto top = wait_for_page(demo::colours::kDashboard, "dashboard-after-failure");
  EXPECT_TRUE(top) << top.error().message;
}

}  // namespace
}  // namespace vellumo::e2e
