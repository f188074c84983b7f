/*
 * Loads the offline page in a web view by posting the navigation to the shell's main thread, or
 * covers the view with a notice whose button sends it to the dashboard from a worker thread. The
 * notice and the retry carry only a weak shell handle, which the worker locks just long enough to
 * look the view up by its label.
 */
#include "app/error_page.h"

#include "app/fatal.h"
#include "core/policy/link_class.h"

namespace vellumo::app {

void show_error_page(std::shared_ptr<shell::WebView> web_view, ErrorPageLoad how) {
  if (!web_view)
    return;
  std::shared_ptr<shell::AppHandle> app = web_view->app();
  if (!app)
    return;
  (void)app->post([web_view = std::move(web_view), how] {
    // Checked inside the posted task, so the URL is read as it stands when the navigation would
    // run; a missing or unparsable URL, or one already the offline page, ends the step.
    if (how == ErrorPageLoad::UnlessShown) {
      // The view's current URL is the only state.
      auto current = web_view->current_url();
      if (!current)
        return;
      auto parsed = url::parse(*current);
      if (!parsed || policy::is_error_page_url(*parsed))
        return;
    }
    (void)web_view->navigate(std::string(policy::kErrorPageUrl));
  });
}

void show_page_not_working(const std::shared_ptr<shell::WebView>& web_view,
                           std::weak_ptr<shell::AppHandle> app, std::string label,
                           url::Url dashboard) {
  if (!web_view)
    return;
  (void)web_view->show_notice(shell::ViewNotice{
      .message = "Die Seite reagiert nicht.",
      .action_label = "Erneut versuchen",
      .on_action = [app = std::move(app), label = std::move(label),
                    dashboard =
                        std::move(dashboard)] { start_retry_navigation(app, label, dashboard); },
  });
}

void start_retry_navigation(std::weak_ptr<shell::AppHandle> app, std::string label,
                            url::Url dashboard) {
  spawn_worker([weak = std::move(app), label = std::move(label), dashboard = std::move(dashboard)] {
    std::shared_ptr<shell::WebView> web_view;
    if (std::shared_ptr<shell::AppHandle> shell = weak.lock())
      web_view = shell->get_web_view(label);
    if (web_view)
      (void)web_view->navigate(dashboard.href());
  });
}

}  // namespace vellumo::app
