// What a page may do inside the client, seen from the page itself: requests for location,
// notifications, camera and microphone are refused without asking anyone, and there is no
// native channel to call. The demo pages report what they saw to the service.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string_view> kPermissionKinds = {demo::report_kinds::kGeolocation,
                                                        demo::report_kinds::kNotifications,
                                                        demo::report_kinds::kMedia};

TEST_F(ClientTest, PermissionRequestsAreDeniedAndThePageSeesTheRejection) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(
      click_block(demo::colours::kDashboard, demo::dashboard_page::kPermissions));
  ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kPermissions)));
  ASSERT_TRUE(wait_for_page(demo::colours::kPermissions, "permissions"));

  // The page asks on load without a user gesture, then again when "ask again" is clicked.
  std::size_t second_round_from = 0;
  for (auto kind : kPermissionKinds) {
    SCOPED_TRACE(std::string("on load: ") + std::string(kind));
    std::size_t next = 0;
    auto result = wait_for_report(std::string(kind), 0, &next);
    ASSERT_TRUE(result) << "the page never reported";
    EXPECT_EQ(*result, "denied");
    second_round_from = std::max(second_round_from, next);
  }

  ASSERT_NO_FATAL_FAILURE(
      click_block(demo::colours::kPermissions, demo::permissions_page::kAskAgain));
  for (auto kind : kPermissionKinds) {
    SCOPED_TRACE(std::string("after a click: ") + std::string(kind));
    auto result = wait_for_report(std::string(kind), second_round_from, nullptr);
    ASSERT_TRUE(result) << "the page never reported";
    EXPECT_EQ(*result, "denied");
  }
  // Nothing asked the user: no window besides the main one came up.
  auto windows = session_->run({"xdotool", "search", "--onlyvisible", "--name", "."});
  ASSERT_TRUE(windows) << windows.error().message;
  EXPECT_EQ(windows->out, std::to_string(window_) + "\n");
}

TEST_F(ClientTest, APageFindsNoNativeBridge) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_NO_FATAL_FAILURE(click_block(demo::colours::kDashboard, demo::dashboard_page::kBridge));
  ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kBridge)));
  auto result = wait_for_report(std::string(demo::report_kinds::kBridge), 0, nullptr);
  ASSERT_TRUE(result) << "the page never reported";
  EXPECT_EQ(*result, "none");
}

}  // namespace
}  // namespace vellumo::e2e
