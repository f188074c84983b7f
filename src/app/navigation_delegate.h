#pragma once
// The product's navigation delegate, installed in front of the shell's own delegate on every web
// view the window factory builds. Main thread only: the engine calls it there, and installation
// insists on it.

#include <memory>
#include <string>

#include "app/app_state.h"
#include "core/policy/frame_guess.h"
#include "core/url/url.h"
#include "shell/app.h"
#include "shell/navigation.h"
#include "shell/web_view.h"

namespace vellumo::app {

class VellumoNavigationDelegate final : public shell::NavigationDelegate {
 public:
  // Holds the shell weakly: the shell keeps its windows and their delegates alive, never the
  // reverse.
  VellumoNavigationDelegate(std::weak_ptr<shell::AppHandle> shell, std::string label,
                            std::weak_ptr<shell::NavigationDelegate> inner, SharedState state);

  void decide_policy_for_action(shell::NativeWebView& view, const shell::NavigationAction& action,
                                shell::DecisionHandler decide) override;
  void decide_policy_for_response(shell::NativeWebView& view,
                                  const shell::NavigationResponse& response,
                                  shell::DecisionHandler decide) override;
  void did_commit(shell::NativeWebView& view) override;
  void did_finish(shell::NativeWebView& view) override;
  void action_did_become_download(shell::NativeWebView& view, const shell::NavigationAction& action,
                                  std::shared_ptr<shell::DownloadHandle> download) override;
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
};

// The frame an action targets: the engine's own answer where it gives one, else what the action's
// facts tell (which may be "unknown").
policy::Frame target_frame(const shell::NavigationAction& action);

// The link policy for one navigation: true to hand it on, false to cancel it. Opens the default
// browser for an external main-frame navigation and starts the offline page's retry. With the
// frame unknown, another site's URL is handed on for its response to decide.
bool decide_navigation(const SharedState& state, const std::weak_ptr<shell::AppHandle>& shell,
                       const std::string& label, const url::Url& target, policy::Frame frame);

// Puts a VellumoNavigationDelegate in front of the web view's current delegate, then starts the
// navigation to `target`, so that the first request for the real page already passes through it.
// Failures go to standard error and end on the offline page.
void install_navigation_delegate(shell::NativeWebView& view, url::Url target, SharedState state);

}  // namespace vellumo::app
