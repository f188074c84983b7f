/*
 * Checks what finished page loads do to the session record and the windows: the dashboard marks
 * the session signed in, and the sign-in page closes the other windows and, after a sign-in,
 * rebuilds the main window at its old page, size and position. Program hands the fake shell's run
 * events to handle_run_event and opens the main window plus numbered attachment windows. Tests
 * feed loads through finish_load and call settle, so workers and the main-thread tasks they post
 * finish before the record, labels and shell log are checked. Gates from hold pause a worker at
 * one shell call, so a test can change a window in the middle of a reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "app/app_state.h"
#include "app/fatal.h"
#include "app/lifecycle.h"
#include "app/signed_out_reset.h"
#include "app/window_factory.h"
#include "fake_shell.h"

namespace vellumo::app {
namespace {

using namespace std::chrono_literals;

const std::string kOrigin = "https://app.vellumo.example";

// A running program on the fake shell: the main window, any attachment windows, and run events
// delivered to the product's handler as the real shell delivers them.
struct Program {
  // The scope must be declared before shell: members are initialised in declaration order, so
  // shell would otherwise read scope.shell before the scope exists.
  testing::FakeShellScope scope;
  std::shared_ptr<testing::FakeShell> shell = scope.shell;
  SharedState state;

  explicit Program(int attachments = 0) {
    // The dashboard is the origin joined with "/dashboard", the page a newly built main window is
    // sent to.
    auto service = url::parse(kOrigin);
    auto dashboard = url::join(*service, "/dashboard");
    state = std::make_shared<AppState>(std::move(service.value()), std::move(dashboard.value()));
    // The handler is stored inside the shell, so it holds the shell weakly to avoid a reference
    // cycle; once the shell is gone, events are dropped.
    std::weak_ptr<testing::FakeShell> weak = shell;
    shell->on_run_event = [state = state, weak](const shell::RunEvent& event) {
      if (auto s = weak.lock())
        handle_run_event(state, s, event);
    };
    // This first build accounts for the single "build main about:blank" that later counts treat as
    // no rebuild.
    EXPECT_TRUE(show_main_window(state, shell));
    // Attachment windows are labelled from attachment-1 upward, each on its own ticket page, so
    // Program(2) adds attachment-1 and attachment-2.
    for (int i = 1; i <= attachments; ++i) {
      EXPECT_TRUE(build_window(state, shell, "attachment-" + std::to_string(i),
                               *url::parse(kOrigin + "/tickets/" + std::to_string(i))));
    }
    // Settling here keeps the construction's workers from running into a test's own loads.
    settle();
  }

  // Lets every worker end and the main-thread tasks they posted run.
  void settle() {
    // A fixed five rounds covers a task that starts another worker, which posts another task; a
    // longer chain would not be waited for. A failed ASSERT here leaves settle only, not the
    // calling test.
    for (int round = 0; round < 5; ++round) {
      ASSERT_TRUE(wait_for_workers(5s));
      shell->pump();
    }
  }

  void load(const std::string& label, const std::string& path) {
    shell->finish_load(label, kOrigin + path);
  }

  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& w : shell->windows())
      out.push_back(w->label());
    return out;
  }

  // Counts exact, whole-entry matches in the shell's log.
  int count(const std::string& entry) const {
    auto log = shell->log();
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
  }

  // Returns a copy, so later changes by workers do not alter what the test examines.
  MainSession record() { return *state->main_session.lock(); }
};

struct Load {
  std::string label;
  std::string path;
};

struct SequenceCase {
  std::string name;
  std::vector<Load> loads;  // each one settled before the next
  bool signed_in;
  std::vector<std::string> windows_after;
  // True means the log holds "build main about:blank" twice, the second one from the reset.
  bool main_rebuilt;
};

class LoadSequence : public ::testing::TestWithParam<SequenceCase> {};

// The record and the windows after sequences of finished loads, each one let run to its end.
TEST_P(LoadSequence, LeavesTheRecordAndTheWindows) {
  Program p(2);
  ::testing::internal::CaptureStderr();
  // Each load is settled before the next, so no two resets overlap in these cases.
  for (const Load& l : GetParam().loads) {
    p.load(l.label, l.path);
    p.settle();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  MainSession s = p.record();
  EXPECT_EQ(s.signed_in, GetParam().signed_in);
  EXPECT_FALSE(s.reset_pending) << "every reset has ended";
  EXPECT_FALSE(s.reopen_url);
  EXPECT_EQ(p.labels(), GetParam().windows_after);
  EXPECT_EQ(p.count("build main about:blank"), GetParam().main_rebuilt ? 2 : 1);
}

// Paths are matched exactly, apart from the query: "/dashboard/tickets/5?x=1" counts as the
// dashboard and "/login?next=%2Fdashboard" as the sign-in page, while "/dashboards", "/Dashboard",
// "/login/", "/Login" and "/login.html" count as neither. The sign-in page closes the attachments
// even without a prior sign-in, but then nothing is rebuilt.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadSequence,
    ::testing::Values(
        SequenceCase{"Dashboard",
                     {{"main", "/dashboard"}},
                     true,
                     {"attachment-1", "attachment-2", "main"},
                     false},
        SequenceCase{"PageBelowTheDashboard",
                     {{"main", "/dashboard/tickets/5?x=1"}},
                     true,
                     {"attachment-1", "attachment-2", "main"},
                     false},
        SequenceCase{
            "NotTheDashboard",
            {{"main", "/dashboards"}, {"main", "/Dashboard"}, {"attachment-1", "/dashboard"}},
            false,
            {"attachment-1", "attachment-2", "main"},
            false},
        SequenceCase{"SignOutAfterSignIn",
                     {{"main", "/dashboard"}, {"main", "/login?next=%2Fdashboard"}},
                     false,
                     {"main"},
                     true},
        SequenceCase{"SignInPageWithoutSignIn", {{"main", "/login"}}, false, {"main"}, false},
        SequenceCase{"NotTheSignInPage",
                     {{"main", "/dashboard"},
                      {"main", "/login/"},
                      {"main", "/Login"},
                      {"main", "/login.html"}},
                     true,
                     {"attachment-1", "attachment-2", "main"},
                     false},
        SequenceCase{"AttachmentReachesTheSignInPage",
                     {{"main", "/dashboard"}, {"attachment-2", "/login"}, {"main", "/login"}},
                     false,
                     {"main"},
                     true},
        SequenceCase{"SignInAgainAfterTheReset",
                     {{"main", "/dashboard"}, {"main", "/login"}, {"main", "/dashboard"}},
                     true,
                     {"main"},
                     true}),
    [](const auto& info) { return info.param.name; });

TEST(SignedOutReset, RebuildsTheMainWindowOnTheSamePageAtTheSamePlaceAndSize) {
  Program p(2);
  auto old_main = p.shell->window("main");
  // A negative x is kept on purpose, so the restored position is checked beyond the plain case.
  old_main->size = {1500, 930};
  old_main->position = {-40, 120};
  p.load("main", "/dashboard");
  p.load("main", "/login?next=%2Fdashboard");
  p.settle();

  auto main = p.shell->window("main");
  ASSERT_TRUE(main);
  EXPECT_NE(main, old_main);
  EXPECT_EQ(main->url, kOrigin + "/login?next=%2Fdashboard");
  EXPECT_EQ(main->size, (shell::PhysicalSize{1500, 930}));
  EXPECT_EQ(main->position, (shell::PhysicalPosition{-40, 120}));
  // Attachment windows go before the main window; the geometry is given after the rebuild.
  auto log = p.shell->log();
  // The index of the first log entry equal to e.
  auto at = [&](const std::string& e) {
    return std::find(log.begin(), log.end(), e) - log.begin();
  };
  // Secondary windows are destroyed before the main one, and the old size and position are applied
  // only to the rebuilt window, size first.
  EXPECT_LT(at("destroy attachment-2"), at("destroy main"));
  EXPECT_LT(at("destroy main"), at("set_size main"));
  EXPECT_LT(at("set_size main"), at("set_position main"));
}

TEST(SignedOutReset, UnknownGeometryIsLeftToTheShell) {
  Program p;
  // With both geometry reads failing, the rebuild still happens, but no size or position is set on
  // the new window.
  p.shell->failing = {"inner_size", "outer_position"};
  p.load("main", "/dashboard");
  p.load("main", "/login");
  p.settle();
  ASSERT_TRUE(p.shell->window("main"));
  EXPECT_EQ(p.count("build main about:blank"), 2);
  EXPECT_EQ(p.count("set_size main"), 0);
  EXPECT_EQ(p.count("set_position main"), 0);
}

TEST(SignedOutReset, IsAbandonedWhenTheSignInPageWasLeftBeforeTheCheck) {
  Program p(1);
  p.load("main", "/dashboard");
  // The worker is paused where it reads the main window's address again before acting on the
  // sign-in page.
  auto gate = p.shell->hold("current_url main");
  p.load("main", "/login");
  ASSERT_TRUE(gate->wait_arrived(5s));
  EXPECT_TRUE(p.record().reset_pending);
  // Once the page is no longer the sign-in page, the reset is dropped: nothing is closed or
  // rebuilt, yet the load of the sign-in page has already cleared signed_in.
  p.shell->window("main")->url = kOrigin + "/dashboard";  // the page redirected on at once
  gate->release();
  p.settle();
  EXPECT_FALSE(p.record().reset_pending);
  EXPECT_FALSE(p.record().signed_in);
  EXPECT_EQ(p.labels(), (std::vector<std::string>{"attachment-1", "main"}));
  EXPECT_EQ(p.count("build main about:blank"), 1);
}

TEST(SignedOutReset, ASecondSignInPageWhileAResetIsPendingDecidesNothingNew) {
  Program p;
  p.load("main", "/dashboard");
  // The first reset's worker stops at destroy while a second sign-in load arrives.
  auto gate = p.shell->hold("destroy main");
  p.load("main", "/login");
  ASSERT_TRUE(gate->wait_arrived(5s));
  p.load("main", "/login");  // its worker finds no decision to carry out
  gate->release();
  p.settle();
  EXPECT_EQ(p.count("build main about:blank"), 2) << "rebuilt exactly once";
  EXPECT_FALSE(p.record().reset_pending);
}

TEST(SignedOutReset, AFailedDestroyReportsAndReleasesTheReset) {
  Program p(1);
  // destroy is refused; the message goes to stderr, the pending reset is cleared, and the
  // attachments closed before it stay closed.
  p.shell->failing = {"destroy main"};
  p.load("main", "/dashboard");
  ::testing::internal::CaptureStderr();
  p.load("main", "/login");
  p.settle();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Vellumo could not reset the signed-out window: destroy refused\n");
  MainSession s = p.record();
  EXPECT_FALSE(s.reset_pending);
  EXPECT_FALSE(s.reopen_url);
  EXPECT_FALSE(s.signed_in);
  EXPECT_EQ(p.labels(), (std::vector<std::string>{"main"})) << "secondary windows are closed";
}

// The user closes the main window after the worker has seen the sign-in page and before it has
// recorded where to bring the window back: nothing is rebuilt, nothing stays pending, no message,
// and the main window can be asked for again.
TEST(SignedOutReset, TheUserClosingTheMainWindowDuringTheResetLeavesNothingStuck) {
  Program p(1);
  p.load("main", "/dashboard");
  // The worker is held while it reads the old window size, before anything has been recorded.
  auto gate = p.shell->hold("inner_size main");
  ::testing::internal::CaptureStderr();
  p.load("main", "/login");
  ASSERT_TRUE(gate->wait_arrived(5s));
  p.shell->close_by_user("main");
  p.shell->pump();  // the destruction reaches the product first
  // The reset stays pending until the paused worker resumes and finds the window gone.
  EXPECT_TRUE(p.record().reset_pending);
  gate->release();
  p.settle();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  MainSession s = p.record();
  EXPECT_FALSE(s.reset_pending);
  EXPECT_FALSE(s.reopen_url);
  EXPECT_TRUE(p.labels().empty());
  EXPECT_EQ(p.count("build main about:blank"), 1);

  // The main window can be opened normally again, and it opens on the dashboard, not on the
  // sign-in page.
  auto shown = show_main_window(p.state, p.shell);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->answer, MainWindowAnswer::Shown);
  p.settle();
  EXPECT_EQ(p.shell->window("main")->url, kOrigin + "/dashboard");
}

// Closed after the record was made, before the worker's own destroy request: the destruction takes
// the record and rebuilds; the worker's failed request neither reports nor releases the rebuild.
TEST(SignedOutReset, TheUserClosingTheMainWindowAfterTheRecordStillRebuildsOnce) {
  Program p;
  p.load("main", "/dashboard");
  // Here the record exists, so the user's close rebuilds the window on /login, and the worker's
  // later destroy finds nothing to destroy.
  auto gate = p.shell->hold("destroy main");
  ::testing::internal::CaptureStderr();
  p.load("main", "/login");
  ASSERT_TRUE(gate->wait_arrived(5s));
  p.shell->close_by_user("main");
  p.shell->pump();  // the shell reports a closed window at once, on the main thread
  gate->release();
  p.settle();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(p.count("build main about:blank"), 2);
  ASSERT_TRUE(p.shell->window("main"));
  EXPECT_EQ(p.shell->window("main")->url, kOrigin + "/login");
  EXPECT_FALSE(p.record().reset_pending);
}

TEST(SignedOutReset, AFailedRebuildWithoutAMainWindowEndsTheProgramWithStatus1) {
  Program p(1);
  p.load("main", "/dashboard");
  // Failing builds are set only after construction, so only the rebuild fails; exit status 1 is
  // then requested.
  p.shell->failing = {"build"};
  ::testing::internal::CaptureStderr();
  p.load("main", "/login");
  p.settle();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Vellumo could not reopen the signed-out window: window could not be built\n");
  EXPECT_EQ(p.shell->exit_status, 1);
  EXPECT_TRUE(p.labels().empty());
  EXPECT_FALSE(p.record().reset_pending);
}

TEST(MainWindowDestroyed, TakesEveryOtherWindowAndBuildsNothing) {
  Program p(3);
  p.load("main", "/dashboard");
  p.shell->close_by_user("main");
  p.settle();
  EXPECT_TRUE(p.labels().empty());
  EXPECT_FALSE(p.record().signed_in);
  EXPECT_EQ(p.count("build main about:blank"), 1);
  // An exit status of -1 means no exit was requested.
  EXPECT_EQ(p.shell->exit_status, -1) << "the program keeps running";
}

TEST(MainWindowDestroyed, AnAttachmentWindowClosingTakesNothingWithIt) {
  Program p(2);
  p.shell->close_by_user("attachment-1");
  // Labels are compared byte for byte: these are not the main window.
  for (std::string label : {"Main", "main ", "main2"}) {
    // Destruction events are built by hand and given straight to the handler, bypassing the shell.
    shell::RunEvent event;
    event.kind = shell::RunEventKind::WindowDestroyed;
    event.window_label = label;
    handle_run_event(p.state, p.shell, event);
  }
  p.settle();
  EXPECT_EQ(p.labels(), (std::vector<std::string>{"attachment-2", "main"}));
}

TEST(SignInPageInAnAttachmentWindow, WithoutAMainWindowClosesTheAttachmentWindows) {
  Program p(2);
  p.shell->close_by_user("main");
  // Pumping lets the main window's destruction be handled before the new attachment windows are
  // built.
  p.shell->pump();
  // Built again after the main window went, as a page of a closed window could not.
  ASSERT_TRUE(build_window(p.state, p.shell, "attachment-7", *url::parse(kOrigin + "/a")));
  ASSERT_TRUE(build_window(p.state, p.shell, "attachment-8", *url::parse(kOrigin + "/b")));
  p.settle();
  // A sign-in page in an attachment window with no main window closes every window and builds no
  // main window.
  p.load("attachment-8", "/login");
  p.settle();
  EXPECT_TRUE(p.labels().empty());
  EXPECT_EQ(p.count("build main about:blank"), 1);
}

}  // namespace
}  // namespace vellumo::app
