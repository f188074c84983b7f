/*
 * Decides a navigation in fixed steps: about:blank and about:srcdoc first, then the offline page,
 * then the link class. The overload taking a Frame forwards known frames to the boolean one. For
 * an unknown frame it defers other sites' URLs to the response. The two filters act on a verdict
 * already made and only ever turn Proceed or CancelAndRetry into Cancel.
 */
#include "core/policy/navigation_rule.h"

#include "core/policy/link_class.h"

namespace vellumo::policy {

Verdict navigation_verdict(const url::Url& target, bool main_frame, const url::Url& service) {
  const std::string text = target.href();
  if (text == "about:blank" || text == "about:srcdoc")
    return Verdict::Proceed;

  if (is_error_page_url(target)) {
    if (!main_frame)
      return Verdict::Cancel;
    if (!target.query())
      return Verdict::Proceed;
    // Any other query, such as "reload", cancels.
    return *target.query() == "retry" ? Verdict::CancelAndRetry : Verdict::Cancel;
  }

  switch (classify_link(target, service)) {
    case LinkClass::InApp:
      return Verdict::Proceed;
    case LinkClass::External:
      return main_frame ? Verdict::CancelAndOpenBrowser : Verdict::Cancel;
    case LinkClass::Blocked:
      return Verdict::Cancel;
  }
  return Verdict::Cancel;
}

Verdict navigation_verdict(const url::Url& target, Frame frame, const url::Url& service) {
  switch (frame) {
    case Frame::Main:
      return navigation_verdict(target, true, service);
    case Frame::SubFrame:
      return navigation_verdict(target, false, service);
    case Frame::Unknown:
      break;
  }
  const std::string text = target.href();
  if (text == "about:blank" || text == "about:srcdoc")
    return Verdict::Proceed;
  // The offline page needs the main frame, which is not known here, so it is refused outright.
  if (is_error_page_url(target))
    return Verdict::Cancel;
  switch (classify_link(target, service)) {
    case LinkClass::InApp:
      return Verdict::Proceed;
    case LinkClass::External:
      // Deferring leaves the choice between opening the browser (main frame) and a silent refusal
      // (sub-frame) to the response.
      return Verdict::DeferToResponse;
    case LinkClass::Blocked:
      return Verdict::Cancel;
  }
  return Verdict::Cancel;
}

Verdict retry_only_from_offline_page(Verdict verdict, const std::optional<url::Url>& shown) {
  if (verdict == Verdict::CancelAndRetry && !(shown && is_error_page_url(*shown)))
    return Verdict::Cancel;
  return verdict;
}

Verdict own_pages_only_for_program(Verdict verdict, const url::Url& target,
                                   bool started_by_program) {
  if (verdict == Verdict::Proceed && is_error_page_url(target) && !started_by_program)
    return Verdict::Cancel;
  return verdict;
}

}  // namespace vellumo::policy
