#include "shell/gtk/navigation/navigation_facts.h"

#include "shell/gtk/support/text.h"
#include "shell/gtk/window/window_record.h"

namespace vellumo::shell::gtk {
namespace {

policy::NavigationKind kind_of(WebKitNavigationAction* action) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return policy::NavigationKind::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      return policy::NavigationKind::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return policy::NavigationKind::FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return policy::NavigationKind::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return policy::NavigationKind::Reload;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
      break;
  }
  return policy::NavigationKind::Other;
}

// The program's own loads always load the main frame, but the engine reports them like an
// iframe's (type "other", no gesture). The URL the program last asked this view for marks the
// first matching action, once; a redirect never matches, as an iframe's redirect could carry the
// same URL.
bool claim_program_navigation(WindowRecord& r, const NavigationAction& action) {
  if (action.redirect || !action.url || !r.program_navigation ||
      *action.url != *r.program_navigation) {
    return false;
  }
  r.program_navigation.reset();
  return true;
}

}  // namespace

NavigationAction to_action(WebKitNavigationAction* action, bool new_window, WindowRecord& r) {
  NavigationAction out;
  if (!r.committed_url.empty())
    out.shown_url = r.committed_url;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri != nullptr)
    out.url = uri;
  out.kind = kind_of(action);
  out.user_gesture = webkit_navigation_action_is_user_gesture(action);
  out.redirect = webkit_navigation_action_is_redirect(action);
  if (new_window)
    return out;

  // The engine (2.50) does not say which frame an action moves: the target frame stays unknown
  // here, and the page's report or the response stage tells.
  out.target_frame = FrameInfo{};
  out.started_by_program = claim_program_navigation(r, out);
  // A redirect has no report: the page reported the URL it asked for, before any redirect.
  if (!out.redirect && out.url)
    out.frame_report = take_frame_report(r, *out.url);
  // Measured with WebKitGTK 2.50: when the main frame's load is redirected, the view's URI is
  // already the redirect's target as the engine asks about it; a sub-frame's redirect leaves the
  // view's URI alone. That tells a redirect of the main frame's load (the program's own, say)
  // from an iframe's without sending the request to the other site first.
  out.main_frame_address_is_target =
      out.redirect && out.url && *out.url == text_or_empty(webkit_web_view_get_uri(r.view.get()));
  return out;
}

NavigationResponse to_response(WebKitResponsePolicyDecision* decision) {
  NavigationResponse out;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  out.for_main_frame = webkit_response_policy_decision_is_main_frame_main_resource(decision);
  out.can_show_mime_type = webkit_response_policy_decision_is_mime_type_supported(decision);
  if (response != nullptr) {
    const char* uri = webkit_uri_response_get_uri(response);
    if (uri != nullptr)
      out.url = uri;
    out.status_code = static_cast<int>(webkit_uri_response_get_status_code(response));
    out.mime_type = text_or_empty(webkit_uri_response_get_mime_type(response));
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    char* disposition = nullptr;
    if (headers != nullptr &&
        soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) {
      out.attachment = g_ascii_strcasecmp(disposition, "attachment") == 0;
      g_free(disposition);
    }
    out.http = out.status_code != 0 && out.url &&
               (out.url->rfind("http:", 0) == 0 || out.url->rfind("https:", 0) == 0);
  }
  return out;
}

}  // namespace vellumo::shell::gtk
