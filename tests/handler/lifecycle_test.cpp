/*
 * Tests how handle_run_event treats the shell's run events, using a FakeShell. An exit request is
 * prevented only when it carries no status. A reopen brings up the main window only when the
 * desktop reports no visible window: an existing one is fronted, a missing one is built. Each
 * reopen case compares only the log entries added after the event, so calls made while setting up
 * do not count.
 */
#include <gtest/gtest.h>

#include "app/lifecycle.h"
#include "fake_shell.h"

#include <string>
#include <vector>

namespace vellumo::app {
namespace {

TEST(RunEvents, OnlyAnExitWithoutAStatusIsPrevented) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  struct Case {
    std::optional<int> code;
    bool prevented;
  };
  // Each case points prevent_exit_flag at a local bool, so only the handler can set it: nullopt
  // must set it, 0 and 1 must leave it false. The state passed is null, so the exit path runs
  // without any app state.
  for (Case c : {Case{std::nullopt, true}, Case{0, false}, Case{1, false}}) {
    bool prevented = false;
    shell::RunEvent event;
    event.kind = shell::RunEventKind::ExitRequested;
    event.exit_code = c.code;
    event.prevent_exit_flag = &prevented;
    handle_run_event(nullptr, shell, event);
    EXPECT_EQ(prevented, c.prevented) << c.code.value_or(-1);
  }
}

// The desktop reopening the running program: only without a visible window does the main window
// come up, built or fronted on the spot (the handler runs on the main thread).
struct ReopenCase {
  std::string name;
  bool visible_windows;
  bool main_exists;
  std::vector<std::string> expected_log;
};

void PrintTo(const ReopenCase& c, std::ostream* os) {
  *os << c.name;
}

class Reopen : public ::testing::TestWithParam<ReopenCase> {};

TEST_P(Reopen, BringsUpTheMainWindowOnlyWithoutVisibleWindows) {
  const ReopenCase& c = GetParam();
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto service = url::parse("https://app.vellumo.example");
  auto state = std::make_shared<AppState>(*service, *url::join(*service, "/dashboard"));
  if (c.main_exists) {
    ASSERT_TRUE(shell->add_window("main"));
  }
  // The size is taken after add_window, whose own build entry is already in the log, so the slice
  // below holds only what the handler asked of the shell.
  const std::size_t before = shell->log().size();
  shell::RunEvent event;
  event.kind = shell::RunEventKind::Reopen;
  event.has_visible_windows = c.visible_windows;
  handle_run_event(state, shell, event);
  // pump runs anything the handler posted to the main thread, so posted calls and direct calls
  // both reach the log before it is read.
  shell->pump();
  auto log = shell->log();
  EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()),
            c.expected_log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reopen,
    ::testing::Values(ReopenCase{"visible_window_nothing", true, true, {}},
                      ReopenCase{"minimized_main_is_fronted",
                                 false,
                                 true,
                                 {"unminimize main", "show main", "focus main"}},
                      ReopenCase{"no_window_builds_main",
                                 false,
                                 false,
                                 {"build main about:blank", "set_delegate main",
                                  "navigate main https://app.vellumo.example/dashboard"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumo::app
