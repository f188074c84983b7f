/*
 * Exercises build_window, handle_permission_request, show_main_window and the app state against a
 * FakeShell from a FakeShellScope, which records each request as a text entry in its log and can
 * be made to fail operations named in its failing set. Most tests judge the code under test by
 * which entries appear and in what order, calling pump so that queued work, such as the navigation
 * to the real address, reaches the log. App state is reached through lock(), which hands out a
 * guard for one shared field at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/app_state.h"
#include "app/window_factory.h"
#include "app_state_fixture.h"
#include "fake_shell.h"

namespace vellumo::app {
namespace {

using testing::FakeShell;

// Returns the position of the first exact match, or -1 when absent, so a test can tell both that
// two entries exist and which came first.
std::ptrdiff_t index_of(const std::vector<std::string>& log, const std::string& entry) {
  auto it = std::find(log.begin(), log.end(), entry);
  return it == log.end() ? -1 : it - log.begin();
}

// One label passed to build_window and the inner width its window is expected to get.
struct SizeCase {
  std::string label;
  std::uint32_t width;
};

class WindowSize : public ::testing::TestWithParam<SizeCase> {};

// Only the exact label "main" gets width 1320; every other listed label gets 1000. Height 860,
// minimum size, title, the about:blank start page, the off switches and the installed callbacks
// are the same for every label.
TEST_P(WindowSize, FollowsTheLabelAlone) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto url = url::parse("https://app.vellumo.example/dashboard/x");
  ASSERT_TRUE(build_window(make_state(), shell, GetParam().label, *url));
  auto w = shell->window(GetParam().label);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->spec.inner_size, (shell::LogicalSize{GetParam().width, 860}));
  EXPECT_EQ(w->spec.min_inner_size, (shell::LogicalSize{380, 560}));
  EXPECT_EQ(w->spec.title, "Vellumo");
  EXPECT_EQ(w->spec.url, "about:blank");
  EXPECT_FALSE(w->spec.drag_drop_handling);
  EXPECT_FALSE(w->spec.devtools);
  EXPECT_TRUE(w->spec.on_permission && w->spec.on_new_window && w->spec.on_page_load &&
              w->spec.on_download.requested && w->spec.on_download.finished);
}

INSTANTIATE_TEST_SUITE_P(Labels, WindowSize,
                         ::testing::Values(SizeCase{"main", 1320}, SizeCase{"Main", 1000},
                                           SizeCase{"main2", 1000}, SizeCase{"attachment-1", 1000},
                                           SizeCase{"", 1000}),
                         [](const auto& info) {
                           // gtest test names may hold only letters, digits and underscores, so
                           // the empty label becomes "empty" and "attachment-1" becomes
                           // "attachment_1".
                           std::string n = info.param.label.empty() ? "empty" : info.param.label;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

// The window first loads only about:blank, and the target address is requested after pump. By then
// set_delegate must already be in the log, ahead of the navigation.
TEST(BuildWindow, InstallsTheDelegateBeforeTheFirstRealRequest) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto target = url::parse("https://app.vellumo.example/dashboard");
  ASSERT_TRUE(build_window(make_state(), shell, "main", *target));
  // Nothing but the blank page may be requested before the delegate is in place.
  EXPECT_EQ(index_of(shell->log(), "navigate main https://app.vellumo.example/dashboard"), -1);
  // Runs the deferred work, which is what produces the delegate and navigation entries checked
  // below.
  shell->pump();
  auto log = shell->log();
  auto installed = index_of(log, "set_delegate main");
  auto navigated = index_of(log, "navigate main https://app.vellumo.example/dashboard");
  ASSERT_GE(installed, 0);
  ASSERT_GE(navigated, 0);
  EXPECT_LT(installed, navigated);
  EXPECT_EQ(shell->window("main")->url, "https://app.vellumo.example/dashboard");
}

TEST(BuildWindow, ReturnsTheShellsErrors) {
  // Each operation gets its own fresh scope, so a failure set for one never leaks into the next
  // round.
  for (std::string op : {"build", "with_native"}) {
    testing::FakeShellScope scope;
    auto shell = scope.shell;
    shell->failing.insert(op);
    auto built = build_window(make_state(), shell, "main", *url::parse("https://a.example/"));
    ASSERT_FALSE(built) << op;
    EXPECT_FALSE(built.error().message.empty()) << op;
  }
}

TEST(Permissions, EveryKindIsDenied) {
  for (auto kind : {shell::PermissionKind::Camera, shell::PermissionKind::Microphone,
                    shell::PermissionKind::CameraAndMicrophone, shell::PermissionKind::Geolocation,
                    shell::PermissionKind::Notifications, shell::PermissionKind::Other}) {
    EXPECT_EQ(handle_permission_request(kind), shell::PermissionAnswer::Deny);
  }
}

TEST(ShowMainWindow, BuildsAtTheDashboardWhenThereIsNone) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto state = make_state("https://app.vellumo.example/");
  auto shown = show_main_window(state, shell);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->answer, MainWindowAnswer::Shown);
  ASSERT_TRUE(shown->window);
  shell->pump();
  EXPECT_EQ(shell->window("main")->url, "https://app.vellumo.example/dashboard");
}

TEST(ShowMainWindow, FrontsAnExistingWindowInOrderWithoutReloading) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto state = make_state();
  ASSERT_TRUE(show_main_window(state, shell));
  shell->pump();
  shell->window("main")->minimized = true;
  // Only the log entries after this mark are compared, which separates the second call's requests
  // from those of the first.
  auto before = shell->log().size();

  auto shown = show_main_window(state, shell);
  ASSERT_TRUE(shown);
  shell->pump();
  auto log = shell->log();
  std::vector<std::string> after(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
  // Exactly these three, in this order. No navigate entry means the existing page is not loaded
  // again.
  EXPECT_EQ(after, (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
  EXPECT_FALSE(shell->window("main")->minimized);
}

TEST(ShowMainWindow, StopsAtTheFirstFailedRequest) {
  testing::FakeShellScope scope;
  auto shell = scope.shell;
  auto state = make_state();
  ASSERT_TRUE(show_main_window(state, shell));
  // With "show" failing, the log ends at "show main" and "focus main" is never requested.
  shell->failing.insert("show");
  auto before = shell->log().size();
  auto shown = show_main_window(state, shell);
  ASSERT_FALSE(shown);
  auto log = shell->log();
  std::vector<std::string> after(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
  EXPECT_EQ(after, (std::vector<std::string>{"unminimize main", "show main"}));
}

TEST(ShowMainWindow, IsWithheldWhileAResetIsPending) {
  // With a reset pending, the answer is Withheld whether or not a main window already exists, and
  // not one request reaches the shell.
  for (bool window_exists : {false, true}) {
    testing::FakeShellScope scope;
    auto shell = scope.shell;
    auto state = make_state();
    if (window_exists) {
      ASSERT_TRUE(show_main_window(state, shell));
    }
    state->main_session.lock()->reset_pending = true;
    auto before = shell->log().size();
    auto shown = show_main_window(state, shell);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->answer, MainWindowAnswer::Withheld);
    EXPECT_FALSE(shown->window);
    EXPECT_EQ(shell->log().size(), before) << "nothing may be asked of the shell";
  }
}

TEST(AppState, StartsEmpty) {
  auto state = make_state();
  // The attachment counter starts at 1, not 0.
  EXPECT_EQ(state->attachment_counter.load(), 1u);
  {
    auto s = state->main_session.lock();
    EXPECT_FALSE(s->signed_in);
    EXPECT_FALSE(s->reset_pending);
    EXPECT_FALSE(s->reopen_url);
    EXPECT_FALSE(s->saved_size);
    EXPECT_FALSE(s->saved_position);
  }
  EXPECT_TRUE(state->active_downloads.lock()->empty());
}

TEST(AppStateDeathTest, ABrokenLockStopsWithItsName) {
  auto state = make_state();
  // The guard is still held while the exception unwinds through it, which leaves the main session
  // lock marked as broken.
  try {
    auto s = state->main_session.lock();
    throw std::runtime_error("holder ends abnormally");
  } catch (const std::runtime_error&) {
  }
  // The next lock on that field must end the process with exit code 101 and a message naming "main
  // session".
  EXPECT_EXIT((void)state->main_session.lock(), ::testing::ExitedWithCode(101), "main session");
  // The other lock is independent and still usable.
  EXPECT_TRUE(state->active_downloads.lock()->empty());
}

}  // namespace
}  // namespace vellumo::app
