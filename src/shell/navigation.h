#pragma once
// The navigation delegate of a web view: the backend turns the engine's policy requests and load
// notifications into calls on whichever delegate is installed on the web view. Every call arrives
// on the main thread, and every decision handler must be answered exactly once, synchronously or
// later.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/policy/action_frame.h"

namespace vellumo::shell {

class NativeWebView;

enum class Policy { Allow, Cancel, Download };

// Call exactly once. A handler destroyed without being called cancels, so the engine is always
// answered.
using DecisionHandler = std::function<void(Policy)>;

// What the engine says about the frame an action targets: an engine that names it gives
// main_frame; WebKitGTK 2.50 does not, and the product tells the frame from the action's facts.
struct FrameInfo {
  std::optional<bool> main_frame;
};

struct NavigationAction {
  std::optional<std::string> url;         // absent when the request carries no usable URL
  std::optional<FrameInfo> target_frame;  // absent: the page asks for a new window
  policy::NavigationKind kind = policy::NavigationKind::Other;
  bool user_gesture = false;
  bool redirect = false;
  // The program asked this view for exactly this URL (WebView::navigate, the window's first
  // page), and this is the engine's first question about that load; never set on a redirect.
  bool started_by_program = false;
  // A redirect whose target the engine has already made the view's (the main frame's) address.
  bool main_frame_address_is_target = false;
  // What the page's own navigate event said of the window this moves, where the engine lets the
  // shell listen for it (a listener of the shell's in every frame, out of the page's reach).
  policy::FrameReport frame_report = policy::FrameReport::None;
  // The decision was already held once for the page's report (NativeWebView::await_frame_report):
  // whatever came of it is in frame_report, and it is not held again.
  bool frame_report_awaited = false;
  // The page the view shows as the engine asks: the main frame's last committed address, absent
  // before the first commit.
  std::optional<std::string> shown_url;
};

struct NavigationResponse {
  bool for_main_frame = false;
  bool http = false;  // an HTTP(S) response with a status code
  std::optional<std::string> url;
  int status_code = 0;
  std::string mime_type;
  bool can_show_mime_type = true;
  // Content-Disposition: attachment: the server asks for the body to be saved, not shown.
  bool attachment = false;
};

// A load failure as the engine reports it: the error's domain, code and text.
struct NavigationError {
  std::string domain;
  int code = 0;
  std::string message;
};

// A download the engine started for a web view; the shell's own delegate claims it.
class DownloadHandle {
 public:
  virtual ~DownloadHandle() = default;
  virtual std::string url() const = 0;
};

class NavigationDelegate {
 public:
  virtual ~NavigationDelegate() = default;

  virtual void decide_policy_for_action(NativeWebView& view, const NavigationAction& action,
                                        DecisionHandler decide) = 0;
  virtual void decide_policy_for_response(NativeWebView& view, const NavigationResponse& response,
                                          DecisionHandler decide) = 0;
  virtual void did_commit(NativeWebView& view) = 0;
  virtual void did_finish(NativeWebView& view) = 0;
  virtual void response_did_become_download(NativeWebView& view, const NavigationResponse& response,
                                            std::shared_ptr<DownloadHandle> download) = 0;
  // The shell's own delegate ignores these three; a delegate installed in front of it may act.
  virtual void did_fail_provisional(NativeWebView& view, const NavigationError& error) {
    (void)view;
    (void)error;
  }
  virtual void did_fail(NativeWebView& view, const NavigationError& error) {
    (void)view;
    (void)error;
  }
  virtual void web_content_process_did_terminate(NativeWebView& view) { (void)view; }
};

}  // namespace vellumo::shell
