#pragma once
// The built-in offline page and its retry.

#include <memory>
#include <string>

#include "core/url/url.h"
#include "shell/app.h"
#include "shell/web_view.h"

namespace vellumo::app {

enum class ErrorPageLoad {
  UnlessShown,     // a failed load: the page is never loaded over itself
  EvenOverItself,  // the web content process ended: whatever it showed is gone, the page too
};

// Loads the offline page in `web_view` on the main thread. Any thread; returns at once. Every
// failure ends the step silently.
void show_error_page(std::shared_ptr<shell::WebView> web_view,
                     ErrorPageLoad how = ErrorPageLoad::UnlessShown);

// Covers `web_view` with the toolkit's own notice that the page is not working, for when not even
// the offline page can be shown; its button starts the retry navigation. Main thread; a web view
// that is gone ends it silently.
void show_page_not_working(const std::shared_ptr<shell::WebView>& web_view,
                           std::weak_ptr<shell::AppHandle> app, std::string label,
                           url::Url dashboard);

// Sends the web view labelled `label` to the dashboard from a worker thread of its own; a shell or
// web view that is gone, or a refused navigation, ends it silently. The worker holds the shell
// only while it looks the web view up. Any thread; returns at once.
void start_retry_navigation(std::weak_ptr<shell::AppHandle> app, std::string label,
                            url::Url dashboard);

}  // namespace vellumo::app
