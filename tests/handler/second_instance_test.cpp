// A later launch of the program, as the running instance sees it: a worker brings up the main
// window, and nothing of the launch's arguments reaches a window or the browser.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/fatal.h"
#include "app/second_instance.h"
#include "app_state_fixture.h"
#include "fake_shell.h"

namespace vellumo::app {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kArgs = {"vellumo-desktop", "https://elsewhere.example/x",
                                        "--new-window", "/etc/passwd"};

struct LaunchCase {
  std::string name;
  bool main_exists;
  bool reset_pending;
  std::string failing;
  std::vector<std::string> expected_log;
};

void PrintTo(const LaunchCase& c, std::ostream* os) {
  *os << c.name;
}

class SecondLaunch : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(SecondLaunch, BringsUpTheMainWindowAndIgnoresTheArguments) {
  const LaunchCase& c = GetParam();
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto state = make_state();
  if (c.main_exists) {
    ASSERT_TRUE(shell->add_window("main"));
    shell->window("main")->minimized = true;
  }
  state->main_session.lock()->reset_pending = c.reset_pending;
  if (!c.failing.empty())
    shell->failing.insert(c.failing);
  const std::size_t before = shell->log().size();

  ::testing::internal::CaptureStderr();
  // The shell may hear of the launch on a thread of its own.
  std::thread([&] { handle_second_instance(state, shell, kArgs, "/tmp"); }).join();
  ASSERT_TRUE(wait_for_workers(5s));
  shell->pump();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  auto log = shell->log();
  EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()),
            c.expected_log);
  EXPECT_TRUE(shell->opened_urls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SecondLaunch,
    ::testing::Values(
        LaunchCase{"minimized_window_comes_to_the_front",
                   true,
                   false,
                   "",
                   {"unminimize main", "show main", "focus main"}},
        LaunchCase{"missing_window_is_built_at_the_dashboard",
                   false,
                   false,
                   "",
                   {"build main about:blank", "set_delegate main",
                    "navigate main https://app.vellumo.example/dashboard"}},
        LaunchCase{"withheld_during_a_reset", true, true, "", {}},
        LaunchCase{"failure_is_dropped_silently", true, false, "unminimize", {"unminimize main"}}),
    [](const auto& info) { return info.param.name; });

// Launches in quick succession each start a worker of their own; the shell refuses a second
// window labelled "main", so one main window results whatever the order.
TEST(SecondLaunch, ManyAtOnceLeaveOneMainWindow) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto state = make_state();
  for (int i = 0; i < 10; ++i)
    handle_second_instance(state, shell, kArgs, "/");
  ASSERT_TRUE(wait_for_workers(5s));
  shell->pump();
  EXPECT_EQ(shell->windows().size(), 1u);
  EXPECT_TRUE(shell->window("main"));
  EXPECT_EQ(shell->window("main")->url, "https://app.vellumo.example/dashboard");
}

}  // namespace
}  // namespace vellumo::app
