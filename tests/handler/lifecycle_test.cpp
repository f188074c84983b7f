#include <gtest/gtest.h>

#include "app/lifecycle.h"
#include "fake_shell.h"

namespace vellumo::app {
namespace {

TEST(RunEvents, OnlyAnExitWithoutAStatusIsPrevented) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  struct Case {
    std::optional<int> code;
    bool prevented;
  };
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

}  // namespace
}  // namespace vellumo::app
