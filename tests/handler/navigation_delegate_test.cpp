/*
 * Tests VellumoNavigationDelegate as it sits in front of the shell's own delegate. Once installed
 * on a built window, it forwards every callback to the recording delegate and answers Cancel once
 * that delegate is gone. It keeps answering the engine after the shell itself has been freed.
 * install_navigation_delegate reports each kind of failure as one stderr line. install() builds
 * the main window and pumps, and decide_action calls the installed delegate directly with a
 * callback that captures the policy, so a missing answer shows as nullopt.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/navigation_delegate.h"
#include "app/window_factory.h"
#include "app_state_fixture.h"
#include "fake_shell.h"

namespace vellumo::app {
namespace {

using testing::FakeShell;

// The members are initialized in declaration order, so scope exists before shell copies its
// pointer; the scope shuts the shell down when an Installed goes out of scope.
struct Installed {
  testing::FakeShellScope scope;
  std::shared_ptr<FakeShell> shell = scope.shell;
  std::shared_ptr<testing::FakeWindow> window;
};

// Builds the main window and lets the delegate install itself.
void install(Installed& out) {
  auto built = build_window(make_state(), out.shell, "main",
                            *url::parse("https://app.vellumo.example/dashboard"));
  EXPECT_TRUE(built);
  // Runs whatever build_window posted to the main thread before the window's delegate is read
  // below.
  out.shell->pump();
  out.window = out.shell->window("main");
}

std::optional<shell::Policy> decide_action(Installed& i, const shell::NavigationAction& action) {
  std::optional<shell::Policy> answer;
  auto native = i.shell->native("main");
  // The lambda captures answer by reference, so a result shows only if the delegate answers before
  // returning; a held decision would leave nullopt.
  i.window->current->decide_policy_for_action(*native, action,
                                              [&](shell::Policy p) { answer = p; });
  return answer;
}

TEST(VellumoNavigationDelegate, ReplacesTheShellsDelegateAndForwardsToIt) {
  Installed i;
  install(i);
  ASSERT_TRUE(i.window->current);
  EXPECT_NE(i.window->current, i.window->inner);
  EXPECT_TRUE(dynamic_cast<VellumoNavigationDelegate*>(i.window->current.get()));

  shell::NavigationAction action;
  action.url = "https://app.vellumo.example/dashboard/inbox";
  action.target_frame = shell::FrameInfo{true};
  // An in-app URL in the main frame is forwarded, so RecordingDelegate's Allow comes back as the
  // answer.
  EXPECT_EQ(decide_action(i, action), shell::Policy::Allow);

  auto native = i.shell->native("main");
  shell::NavigationResponse response;
  response.url = "https://app.vellumo.example/dashboard/inbox";
  std::optional<shell::Policy> answer;
  i.window->current->decide_policy_for_response(*native, response,
                                                [&](shell::Policy p) { answer = p; });
  EXPECT_EQ(answer, shell::Policy::Allow);
  i.window->current->did_commit(*native);
  i.window->current->did_finish(*native);
  i.window->current->response_did_become_download(*native, response, nullptr);
  // All five callbacks must reach inner in call order, and the download callback is forwarded even
  // with a null handle.
  EXPECT_EQ(i.window->inner->calls,
            (std::vector<std::string>{"action https://app.vellumo.example/dashboard/inbox",
                                      "response https://app.vellumo.example/dashboard/inbox",
                                      "commit", "finish", "response download"}));
}

TEST(VellumoNavigationDelegate, CancelsEveryDecisionOnceTheShellsDelegateIsGone) {
  Installed i;
  install(i);
  auto inner_calls_before = i.window->inner->calls.size();
  i.window->inner.reset();  // the shell drops its delegate; only the weak reference remains

  shell::NavigationAction action;
  action.url = "https://app.vellumo.example/dashboard";
  action.target_frame = shell::FrameInfo{true};
  // With the forwarded-to delegate gone, even an in-app main-frame URL is answered Cancel rather
  // than left unanswered or allowed.
  EXPECT_EQ(decide_action(i, action), shell::Policy::Cancel);

  auto native = i.shell->native("main");
  std::optional<shell::Policy> answer;
  i.window->current->decide_policy_for_response(*native, shell::NavigationResponse{},
                                                [&](shell::Policy p) { answer = p; });
  EXPECT_EQ(answer, shell::Policy::Cancel);
  i.window->current->did_finish(*native);  // dropped, and must not crash
  // inner_calls_before was taken before any call here, so zero means installation itself asked the
  // shell's delegate nothing.
  EXPECT_EQ(inner_calls_before, 0u);
}

// A native view that lives on after its shell, as a window being torn down may.
class DetachedNative final : public shell::NativeWebView {
 public:
  std::string label() const override { return "main"; }
  std::shared_ptr<shell::AppHandle> app() const override { return nullptr; }
  std::shared_ptr<shell::NavigationDelegate> navigation_delegate() const override {
    return nullptr;
  }
  void set_navigation_delegate(std::shared_ptr<shell::NavigationDelegate>) override {}
  bool await_frame_report(const shell::NavigationAction&, std::chrono::milliseconds,
                          shell::DecisionHandler) override {
    return false;
  }
};

// The shell keeps its windows and their delegates alive; a delegate holding the shell in turn
// would keep all of it alive for ever. Once the shell is gone, the delegate still answers the
// engine and starts nothing.
TEST(VellumoNavigationDelegate, NeverKeepsTheShellAlive) {
  // The shell is made directly, not through FakeShellScope, so shell.reset() can drop the last
  // owner held by the test.
  auto shell = std::make_shared<FakeShell>();
  auto inner = std::make_shared<testing::RecordingDelegate>();
  auto delegate = std::make_shared<VellumoNavigationDelegate>(shell, "main", inner, make_state());
  std::weak_ptr<FakeShell> weak = shell;
  shell.reset();
  // The pointer can only expire if the delegate holds no strong reference to the shell; a strong
  // one would keep it alive past shell.reset().
  ASSERT_TRUE(weak.expired()) << "the delegate keeps the shell alive";

  DetachedNative native;
  struct Case {
    const char* url;
    policy::NavigationKind kind;
    shell::Policy answer;
  };
  // target_frame is an empty FrameInfo, so the frame is unnamed. Even without a shell, another
  // site and the retry address are cancelled, and an in-app link is still allowed through the live
  // inner delegate.
  for (const Case& c :
       {Case{"https://example.org/x", policy::NavigationKind::LinkClicked, shell::Policy::Cancel},
        Case{"vellumo://localhost/error.html?retry", policy::NavigationKind::LinkClicked,
             shell::Policy::Cancel},
        Case{"https://app.vellumo.example/dashboard", policy::NavigationKind::LinkClicked,
             shell::Policy::Allow}}) {
    SCOPED_TRACE(c.url);
    shell::NavigationAction action;
    action.url = c.url;
    action.target_frame = shell::FrameInfo{};
    action.kind = c.kind;
    std::optional<shell::Policy> answer;
    delegate->decide_policy_for_action(native, action, [&](shell::Policy p) { answer = p; });
    EXPECT_EQ(answer, c.answer);
  }
  shell::NavigationResponse failing;
  failing.url = "https://app.vellumo.example/dashboard";
  failing.for_main_frame = true;
  failing.http = true;
  failing.status_code = 503;
  std::optional<shell::Policy> answer;
  delegate->decide_policy_for_response(native, failing, [&](shell::Policy p) { answer = p; });
  EXPECT_EQ(answer, shell::Policy::Cancel);
  ::testing::internal::CaptureStderr();
  delegate->web_content_process_did_terminate(native);
  delegate->did_fail(native, shell::NavigationError{"g-io-error-quark", 39, "refused"});
  // Neither the process end nor the failure may print anything; with no shell left, both must end
  // without a word.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The workers started above find the shell gone; give them the time to end.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(InstallNavigationDelegate, FailuresAreReportedAndLoadNothing) {
  struct Case {
    const char* name;
    bool off_main_thread;
    bool without_shell_delegate;
    bool navigate_refused;
    const char* line;
    bool installed;
  };
  // Each case injects one failure and names the exact stderr line it must produce; only a refused
  // navigate still leaves the Vellumo delegate installed.
  const Case cases[] = {
      {"off the main thread", true, false, false,
       "Vellumo could not configure the system WebView: WKWebView requires the main thread\n",
       false},
      {"no shell delegate", false, true, false,
       "Vellumo could not configure the system WebView: WKWebView navigation delegate missing\n",
       false},
      {"navigation refused", false, false, true,
       "Vellumo could not start navigation: navigation refused\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeShellScope scope;
    auto shell = scope.shell;
    shell->drop_inner_delegates = c.without_shell_delegate;
    if (c.navigate_refused)
      shell->failing.insert("navigate");
    shell::WindowSpec spec;
    spec.label = "main";
    ASSERT_TRUE(shell->build_window(spec));
    auto native = shell->native("main");
    auto target = url::parse("https://app.vellumo.example/dashboard");

    ::testing::internal::CaptureStderr();
    if (c.off_main_thread) {
      // The call runs on a new thread that is joined at once, so the fake's is_main_thread, which
      // compares against the thread that created the shell, reports a worker.
      std::thread([&] { install_navigation_delegate(*native, *target, make_state()); }).join();
    } else {
      install_navigation_delegate(*native, *target, make_state());
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(
        dynamic_cast<VellumoNavigationDelegate*>(shell->window("main")->current.get()) != nullptr,
        c.installed);
    if (!c.navigate_refused) {
      // Where navigate was not refused, the failure must stop before any load, so the window still
      // shows the about:blank it was built with.
      EXPECT_EQ(shell->window("main")->url, "about:blank");
    }
  }
}

}  // namespace
}  // namespace vellumo::app
