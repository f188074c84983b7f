#include "app/navigation_delegate.h"

#include <cstdio>

namespace vellumo::app {

VellumoNavigationDelegate::VellumoNavigationDelegate(std::shared_ptr<shell::AppHandle> shell,
                                                     std::string label,
                                                     std::weak_ptr<shell::NavigationDelegate> inner,
                                                     SharedState state)
    : shell_(std::move(shell)),
      label_(std::move(label)),
      inner_(std::move(inner)),
      state_(std::move(state)) {}

// Decisions go to the inner delegate, which gives the final answer; with the inner delegate gone
// the engine must still be answered, so they are cancelled.
void VellumoNavigationDelegate::decide_policy_for_action(shell::NativeWebView& view,
                                                         const shell::NavigationAction& action,
                                                         shell::DecisionHandler decide) {
  if (auto inner = inner_.lock()) {
    inner->decide_policy_for_action(view, action, std::move(decide));
  } else {
    decide(shell::Policy::Cancel);
  }
}

void VellumoNavigationDelegate::decide_policy_for_response(
    shell::NativeWebView& view, const shell::NavigationResponse& response,
    shell::DecisionHandler decide) {
  if (auto inner = inner_.lock()) {
    inner->decide_policy_for_response(view, response, std::move(decide));
  } else {
    decide(shell::Policy::Cancel);
  }
}

void VellumoNavigationDelegate::did_commit(shell::NativeWebView& view) {
  if (auto inner = inner_.lock())
    inner->did_commit(view);
}

void VellumoNavigationDelegate::did_finish(shell::NativeWebView& view) {
  if (auto inner = inner_.lock())
    inner->did_finish(view);
}

void VellumoNavigationDelegate::action_did_become_download(
    shell::NativeWebView& view, const shell::NavigationAction& action,
    std::shared_ptr<shell::DownloadHandle> download) {
  if (auto inner = inner_.lock())
    inner->action_did_become_download(view, action, std::move(download));
}

void VellumoNavigationDelegate::response_did_become_download(
    shell::NativeWebView& view, const shell::NavigationResponse& response,
    std::shared_ptr<shell::DownloadHandle> download) {
  if (auto inner = inner_.lock()) {
    inner->response_did_become_download(view, response, std::move(download));
  }
}

namespace {

void report(const char* prefix, const std::string& reason) {
  std::fprintf(stderr, "%s%s\n", prefix, reason.c_str());
}

}  // namespace

void install_navigation_delegate(shell::NativeWebView& view, url::Url target, SharedState state) {
  std::shared_ptr<shell::AppHandle> shell = view.app();
  if (!shell || !shell->is_main_thread()) {
    report("Vellumo could not configure the system WebView: ",
           "WKWebView requires the main thread");
    return;
  }
  std::shared_ptr<shell::NavigationDelegate> inner = view.navigation_delegate();
  if (!inner) {
    report("Vellumo could not configure the system WebView: ",
           "WKWebView navigation delegate missing");
    return;
  }
  view.set_navigation_delegate(std::make_shared<VellumoNavigationDelegate>(
      shell, view.label(), std::weak_ptr<shell::NavigationDelegate>(inner), std::move(state)));

  std::shared_ptr<shell::WebView> web_view = shell->get_web_view(view.label());
  Result<void> started = web_view ? web_view->navigate(target.href())
                                  : Result<void>(fail("web view '" + view.label() + "' not found"));
  if (!started)
    report("Vellumo could not start navigation: ", started.error().message);
}

}  // namespace vellumo::app
