#include "app/navigation_delegate.h"

#include <optional>

#include "app/error_page.h"
#include "app/system_browser.h"
#include "core/policy/load_failure.h"
#include "core/policy/navigation_rule.h"
#include "core/support/error_line.h"

namespace vellumo::app {

VellumoNavigationDelegate::VellumoNavigationDelegate(std::weak_ptr<shell::AppHandle> shell,
                                                     std::string label,
                                                     std::weak_ptr<shell::NavigationDelegate> inner,
                                                     SharedState state, Clock clock)
    : shell_(std::move(shell)),
      label_(std::move(label)),
      inner_(std::move(inner)),
      state_(std::move(state)),
      clock_(std::move(clock)) {}

namespace {

// A URL the engine handed over, if it has one that parses.
std::optional<url::Url> usable_url(const std::optional<std::string>& text) {
  if (!text)
    return std::nullopt;
  auto parsed = url::parse(*text);
  if (!parsed)
    return std::nullopt;
  return std::move(parsed.value());
}

// The web view labelled `label`, if the shell and the view are still there.
std::shared_ptr<shell::WebView> web_view_of(const std::weak_ptr<shell::AppHandle>& weak,
                                            const std::string& label) {
  std::shared_ptr<shell::AppHandle> shell = weak.lock();
  return shell ? shell->get_web_view(label) : nullptr;
}

policy::ActionFacts facts_of(const shell::NavigationAction& action) {
  return policy::ActionFacts{
      .kind = action.kind,
      .user_gesture = action.user_gesture,
      .redirect = action.redirect,
      .started_by_program = action.started_by_program,
      .main_frame_address_is_target = action.main_frame_address_is_target,
      .report = action.frame_report,
  };
}

policy::Frame known_frame(bool main_frame) {
  return main_frame ? policy::Frame::Main : policy::Frame::SubFrame;
}

void report(const char* prefix, const std::string& reason) {
  write_error_line(std::string(prefix) + reason);
}

// Decisions go to the inner delegate, which gives the final answer; with the inner delegate gone
// the engine must still be answered, so they are cancelled.
template <class Call>
void forward_or_cancel(const std::weak_ptr<shell::NavigationDelegate>& weak_inner,
                       shell::DecisionHandler& decide, Call call) {
  if (auto inner = weak_inner.lock()) {
    call(*inner, std::move(decide));
  } else {
    decide(shell::Policy::Cancel);
  }
}

}  // namespace

void VellumoNavigationDelegate::decide_policy_for_action(shell::NativeWebView& view,
                                                         const shell::NavigationAction& action,
                                                         shell::DecisionHandler decide) {
  auto forward = [&] {
    forward_or_cancel(inner_, decide, [&](shell::NavigationDelegate& inner, auto d) {
      inner.decide_policy_for_action(view, action, std::move(d));
    });
  };
  // A request for a new window is not judged here: the new-window hook decides.
  if (!action.target_frame)
    return forward();
  std::optional<url::Url> target = usable_url(action.url);
  if (!target)
    return decide(shell::Policy::Cancel);
  const policy::ActionFrame frame = target_frame(action);
  // Only where the frame is a guess and the answer hangs on it, the default browser or nothing:
  // everything that stays in the app is decided at once.
  if (!frame.exact && !action.frame_report_awaited && policy::report_may_follow(facts_of(action)) &&
      policy::navigation_verdict(*target, true, state_->service_url) ==
          policy::Verdict::CancelAndOpenBrowser &&
      view.await_frame_report(action, kFrameReportWait, decide)) {
    return;
  }
  if (!decide_navigation(state_, shell_, label_, *target, frame.frame, usable_url(action.shown_url),
                         action.started_by_program)) {
    return decide(shell::Policy::Cancel);
  }
  forward();
}

void VellumoNavigationDelegate::decide_policy_for_response(
    shell::NativeWebView& view, const shell::NavigationResponse& response,
    shell::DecisionHandler decide) {
  auto forward = [&] {
    forward_or_cancel(inner_, decide, [&](shell::NavigationDelegate& inner, auto d) {
      inner.decide_policy_for_response(view, response, std::move(d));
    });
  };
  if (!response.http)
    return forward();
  std::optional<url::Url> target = usable_url(response.url);
  if (!target)
    return decide(shell::Policy::Cancel);
  // The retry is an action of the offline page's link; no response ever asks for it.
  // The client's own pages are not http: no response of one reaches this point.
  if (!decide_navigation(state_, shell_, label_, *target, known_frame(response.for_main_frame),
                         std::nullopt, false)) {
    return decide(shell::Policy::Cancel);
  }
  if (response.for_main_frame && response.status_code >= 500) {
    decide(shell::Policy::Cancel);
    show_error_page(web_view_of(shell_, label_));
    return;
  }
  forward();
}

void VellumoNavigationDelegate::did_fail_provisional(shell::NativeWebView&,
                                                     const shell::NavigationError& error) {
  if (!policy::is_ignored_load_failure(error.domain, error.code)) {
    show_error_page(web_view_of(shell_, label_));
  }
}

void VellumoNavigationDelegate::did_fail(shell::NativeWebView& view,
                                         const shell::NavigationError& error) {
  did_fail_provisional(view, error);
}

// Whatever the view showed went with the process, the offline page too, so it is loaded even over
// itself; within bounds, as a process that keeps ending would otherwise be restarted forever.
void VellumoNavigationDelegate::web_content_process_did_terminate(shell::NativeWebView&) {
  const auto now = clock_();
  while (!crash_reloads_.empty() && now - crash_reloads_.front() >= kCrashReloadPeriod) {
    crash_reloads_.pop_front();
  }
  if (crash_reloads_.size() >= kMaxCrashReloads) {
    report("Vellumo stopped reloading the offline page: ", "the web content process keeps ending");
    // The last page stays on screen, frozen; the notice needs no web content process.
    show_page_not_working(web_view_of(shell_, label_), shell_, label_, state_->dashboard_url);
    return;
  }
  crash_reloads_.push_back(now);
  show_error_page(web_view_of(shell_, label_), ErrorPageLoad::EvenOverItself);
}

policy::ActionFrame target_frame(const shell::NavigationAction& action) {
  if (action.target_frame && action.target_frame->main_frame)
    return {known_frame(*action.target_frame->main_frame), true};
  return policy::action_frame(facts_of(action));
}

bool decide_navigation(const SharedState& state, const std::weak_ptr<shell::AppHandle>& shell,
                       const std::string& label, const url::Url& target, policy::Frame frame,
                       const std::optional<url::Url>& shown, bool started_by_program) {
  switch (policy::own_pages_only_for_program(
      policy::retry_only_from_offline_page(
          policy::navigation_verdict(target, frame, state->service_url), shown),
      target, started_by_program)) {
    case policy::Verdict::Proceed:
    case policy::Verdict::DeferToResponse:
      return true;
    case policy::Verdict::Cancel:
      return false;
    case policy::Verdict::CancelAndOpenBrowser:
      open_in_system_browser(shell, target);
      return false;
    case policy::Verdict::CancelAndRetry:
      start_retry_navigation(shell, label, state->dashboard_url);
      return false;
  }
  return false;
}

void VellumoNavigationDelegate::did_commit(shell::NativeWebView& view) {
  if (auto inner = inner_.lock())
    inner->did_commit(view);
}

void VellumoNavigationDelegate::did_finish(shell::NativeWebView& view) {
  if (auto inner = inner_.lock())
    inner->did_finish(view);
}

void VellumoNavigationDelegate::response_did_become_download(
    shell::NativeWebView& view, const shell::NavigationResponse& response,
    std::shared_ptr<shell::DownloadHandle> download) {
  if (auto inner = inner_.lock()) {
    inner->response_did_become_download(view, response, std::move(download));
  }
}

void install_navigation_delegate(shell::NativeWebView& view, url::Url target, SharedState state) {
  std::shared_ptr<shell::AppHandle> shell = view.app();
  if (!shell)
    return;
  std::shared_ptr<shell::WebView> web_view = shell->get_web_view(view.label());
  auto configure_failed = [&](const char* reason) {
    report("Vellumo could not configure the system WebView: ", reason);
    show_error_page(web_view);
  };
  if (!shell->is_main_thread())
    return configure_failed("WKWebView requires the main thread");
  std::shared_ptr<shell::NavigationDelegate> inner = view.navigation_delegate();
  if (!inner)
    return configure_failed("WKWebView navigation delegate missing");

  view.set_navigation_delegate(std::make_shared<VellumoNavigationDelegate>(
      std::weak_ptr<shell::AppHandle>(shell), view.label(),
      std::weak_ptr<shell::NavigationDelegate>(inner), std::move(state)));

  Result<void> started = web_view ? web_view->navigate(target.href())
                                  : Result<void>(fail("web view '" + view.label() + "' not found"));
  if (!started) {
    report("Vellumo could not start navigation: ", started.error().message);
    show_error_page(web_view);
  }
}

}  // namespace vellumo::app
