#pragma once
// Web views of the shell. A WebView is a handle by label that any thread may hold and drop; a
// NativeWebView is the engine's view itself and exists only inside a main-thread task.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/support/result.h"
#include "shell/navigation.h"
#include "shell/types.h"

namespace vellumo::shell {

class AppHandle;

// Main thread only; valid for the duration of the task it was handed to.
class NativeWebView {
 public:
  virtual ~NativeWebView() = default;

  virtual std::string label() const = 0;
  virtual std::shared_ptr<AppHandle> app() const = 0;
  // The delegate the engine currently calls: at first the shell's own, or null if it has none.
  virtual std::shared_ptr<NavigationDelegate> navigation_delegate() const = 0;
  // Installs a delegate; the web view keeps it alive for as long as the view lives.
  virtual void set_navigation_delegate(std::shared_ptr<NavigationDelegate> delegate) = 0;
  // Holds an action's decision until the page reports the navigation or `deadline` passes, then
  // asks the installed delegate again, on the main thread, with the action completed by the
  // report (or without one) and frame_report_awaited set; a view closed meanwhile cancels it.
  // False, with `decide` left to the caller, when this view gets no reports.
  virtual bool await_frame_report(const NavigationAction& action,
                                  std::chrono::milliseconds deadline, DecisionHandler decide) = 0;
};

// Any thread. Operations from a thread other than the main thread wait for the main thread.
class WebView {
 public:
  virtual ~WebView() = default;

  virtual std::string label() const = 0;
  virtual std::shared_ptr<AppHandle> app() const = 0;
  virtual Result<std::string> current_url() const = 0;
  // Loads `url` in the main frame. A page of the asset scheme that the view shows is replaced in
  // the session history instead of being left behind as a back item.
  virtual Result<void> navigate(const std::string& url) = 0;
  // Covers the web view with `notice` (replacing one already shown) until its button is pressed,
  // which hides it before running its action, or the view shows another page.
  virtual Result<void> show_notice(ViewNotice notice) = 0;
  // Shows `strip` at the bottom of the page area, in place of the one shown; no rows hide it.
  virtual Result<void> show_download_strip(DownloadStrip strip) = 0;
  // Schedules `task` with the native web view on the main thread (inline when already there).
  // Fails when the task cannot be scheduled, e.g. because the web view is gone.
  virtual Result<void> with_native(std::function<void(NativeWebView&)> task) = 0;
};

}  // namespace vellumo::shell
