#include "shell/gtk/navigation_facts.h"

#include "shell/gtk/text.h"
#include "shell/gtk/window_record.h"

namespace vellumo::shell::gtk {
namespace {

// WebKitGTK 2.50 does not say whether a navigation action targets the main frame. Where the build
// finds an engine that does, its answer is used. Otherwise an action counts as a main-frame one
// when
//  - the program itself asked this view to load exactly that URL (its own navigations always load
//    the main frame), or a server redirects such a load before it commits, or
//  - a person caused it: a link click, a form submission, a history step or reload, or any action
//    with a user gesture. WebKit reports a server redirect of such a navigation with the original
//    type and gesture, so it stays a main-frame one, as a redirect of the page would.
// Everything else - an iframe's own load, a script's navigation without a gesture - counts as a
// sub-frame one. That errs on the side of doing nothing: an iframe or a script can never open the
// default browser by themselves, while a click on a link to another site opens it once. A
// person's click inside an iframe counts as main-frame too: the user asked for that link.
// Responses carry the exact flag (is_main_frame_main_resource), so the 5xx rule always knows.
bool is_main_frame(WebKitNavigationAction* action, const NavigationAction& out, WindowRecord& r) {
#ifdef VELLUMO_HAVE_MAIN_FRAME_FLAG
  (void)out;
  (void)r;
  return webkit_navigation_action_is_for_main_frame(action);
#else
  if (r.program_navigation && out.url && *out.url == *r.program_navigation && !out.redirect) {
    r.program_navigation.reset();
    r.program_load_provisional = true;
    return true;
  }
  if (out.redirect && r.program_load_provisional)
    return true;
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return true;
    case WEBKIT_NAVIGATION_TYPE_OTHER:
      break;
  }
  return out.user_gesture;
#endif
}

}  // namespace

NavigationAction to_action(WebKitNavigationAction* action, bool new_window, WindowRecord& r) {
  NavigationAction out;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri != nullptr)
    out.url = uri;
  out.user_gesture = webkit_navigation_action_is_user_gesture(action);
  out.redirect = webkit_navigation_action_is_redirect(action);
  if (!new_window)
    out.target_frame = FrameInfo{is_main_frame(action, out, r)};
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
