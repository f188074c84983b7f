#pragma once
// The product's navigation delegate, installed in front of the shell's own delegate on every web
// view the window factory builds. Main thread only: the engine calls it there, and installation
// insists on it.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "core/policy/action_frame.h"
#include "core/url/url.h"
#include "shell/app.h"
#include "shell/navigation.h"
#include "shell/web_view.h"

namespace vellumo::app {

// After the web content process ends, the offline page is loaded again at most this many times
// within this period; past that a notice of the toolkit's own covers the view, whose button
// retries, and standard error says why. A process
// that died once (out of memory, a driver reset, the engine's files replaced by an update) comes
// back on the first reload; one that dies again and again right after loading a small built-in
// page is not cured by more attempts, and each attempt starts a new web content process of some
// 200 MB. Three allow for a coincidence or two; 30 s is many times the second or so a reload
// takes, so a loop is always caught, and short enough that a crash much later finds the budget
// whole again.
inline constexpr std::size_t kMaxCrashReloads = 3;
inline constexpr std::chrono::seconds kCrashReloadPeriod{30};

// How long an action's decision waits for the page's report of its frame, when the report decides
// between the default browser and nothing. The page's navigate event reaches the client up to
// about 100 ms after the engine asks (navigation.navigate(); every other kind reports before);
// what waits for longer is an iframe's first load or a load no report covers, decided by the
// action's other facts once the wait is over.
inline constexpr std::chrono::milliseconds kFrameReportWait{400};

class VellumoNavigationDelegate final : public shell::NavigationDelegate {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Holds the shell weakly: the shell keeps its windows and their delegates alive, never the
  // reverse.
  VellumoNavigationDelegate(std::weak_ptr<shell::AppHandle> shell, std::string label,
                            std::weak_ptr<shell::NavigationDelegate> inner, SharedState state,
                            Clock clock = &std::chrono::steady_clock::now);

  void decide_policy_for_action(shell::NativeWebView& view, const shell::NavigationAction& action,
                                shell::DecisionHandler decide) override;
  void decide_policy_for_response(shell::NativeWebView& view,
                                  const shell::NavigationResponse& response,
                                  shell::DecisionHandler decide) override;
  void did_commit(shell::NativeWebView& view) override;
  void did_finish(shell::NativeWebView& view) override;
  void response_did_become_download(shell::NativeWebView& view,
                                    const shell::NavigationResponse& response,
                                    std::shared_ptr<shell::DownloadHandle> download) override;

  void did_fail_provisional(shell::NativeWebView& view,
                            const shell::NavigationError& error) override;
  void did_fail(shell::NativeWebView& view, const shell::NavigationError& error) override;
  void web_content_process_did_terminate(shell::NativeWebView& view) override;

  const std::string& label() const { return label_; }

 private:
  // Fixed at installation, only read afterwards.
  std::weak_ptr<shell::AppHandle> shell_;
  std::string label_;
  std::weak_ptr<shell::NavigationDelegate> inner_;  // the shell keeps it alive, never this
  SharedState state_;
  Clock clock_;
  // When the offline page was last loaded after the web content process ended, oldest first;
  // only those within kCrashReloadPeriod are kept.
  std::deque<std::chrono::steady_clock::time_point> crash_reloads_;
};

// The frame an action targets: the engine's own answer where it gives one (exact), else what the
// page's report and the action's facts tell (which may be "unknown").
policy::ActionFrame target_frame(const shell::NavigationAction& action);

// The link policy for one navigation: true to hand it on, false to cancel it. Opens the default
// browser for an external main-frame navigation and starts the offline page's retry, but only
// while the view shows the offline page (`shown`), and shows the client's own pages only for the
// client's own loads (`started_by_program`). With the frame unknown, another site's URL is handed
// on for its response to decide.
bool decide_navigation(const SharedState& state, const std::weak_ptr<shell::AppHandle>& shell,
                       const std::string& label, const url::Url& target, policy::Frame frame,
                       const std::optional<url::Url>& shown, bool started_by_program);

// Puts a VellumoNavigationDelegate in front of the web view's current delegate, then starts the
// navigation to `target`, so that the first request for the real page already passes through it.
// Failures go to standard error and end on the offline page.
void install_navigation_delegate(shell::NativeWebView& view, url::Url target, SharedState state);

}  // namespace vellumo::app
