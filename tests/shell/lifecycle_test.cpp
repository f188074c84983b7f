// The GTK shell at the ends of things, observed through a probe program on a private display.
#include <gtest/gtest.h>

#include "harness/session.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

struct Case {
  const char* mode;
  const char* name;
};

class ShellLifecycleTest : public ::testing::TestWithParam<Case> {};

TEST_P(ShellLifecycleTest, ProbeEndsWithStatus0) {
  SessionOptions options;
  options.name = std::string("ShellLifecycle.") + GetParam().name;
  auto session = Session::start(options);
  ASSERT_TRUE(session) << session.error().message;
  auto probe = (*session)->launch("lifecycle_probe", {VELLUMO_LIFECYCLE_PROBE, GetParam().mode});
  ASSERT_TRUE(probe) << probe.error().message;
  auto exit = (*probe)->wait_exit(60s);
  ASSERT_TRUE(exit) << "the probe did not end in time";
  // The probe's header lists what each status means.
  EXPECT_TRUE(exit->exited_with(0)) << describe(*exit) << "\n" << (*probe)->stderr_text();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ShellLifecycleTest,
    ::testing::Values(Case{"after-exit", "WorkersWaitingForTheMainThreadReturnOnceTheLoopEnded"},
                      Case{"destroyed-window",
                           "AClosedWindowsViewNoLongerReachesItsDelegateAndItsLabelIsFree"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::e2e
