#include "shell/gtk/navigation/engine_signals.h"

#include "shell/gtk/app_core.h"
#include "shell/gtk/navigation/context_menu.h"
#include "shell/gtk/navigation/navigation_facts.h"
#include "shell/gtk/navigation/new_window_gate.h"
#include "shell/gtk/navigation/policy_decision.h"
#include "shell/gtk/support/text.h"
#include "shell/gtk/window/print.h"
#include "shell/gtk/window/window_record.h"
#include "shell/gtk/window/x11_window.h"

namespace vellumo::shell::gtk {
namespace {

template <class F>
GCallback cb(F f) {
  return G_CALLBACK(f);
}

WindowRecord& rec(gpointer data) {
  return *static_cast<WindowRecord*>(data);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  WindowRecord& r = rec(data);
  std::shared_ptr<NavigationDelegate> delegate = r.current;
  if (!delegate) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      delegate->decide_policy_for_action(
          *r.native, to_action(action, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, r),
          make_decision_handler(decision));
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      delegate->decide_policy_for_response(*r.native,
                                           to_response(WEBKIT_RESPONSE_POLICY_DECISION(decision)),
                                           make_decision_handler(decision));
      return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  WindowRecord& r = rec(data);
  std::shared_ptr<NavigationDelegate> delegate = r.current;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      r.committed = false;
      r.failed = false;
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
    case WEBKIT_LOAD_COMMITTED:
      r.committed = true;
      r.committed_url = text_or_empty(webkit_web_view_get_uri(r.view.get()));
      r.process_ended = false;
      // A page shows again: a notice about the one before goes.
      r.notices->hide();
      if (delegate)
        delegate->did_commit(*r.native);
      break;
    case WEBKIT_LOAD_FINISHED:
      // The engine reports "finished" after a failure too; a failed load never finished.
      if (!r.failed && delegate)
        delegate->did_finish(*r.native);
      if (!r.failed)
        r.core->page_loaded();
      break;
  }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  WindowRecord& r = rec(data);
  r.failed = true;
  NavigationError failure{g_quark_to_string(error->domain), error->code,
                          text_or_empty(error->message)};
  if (std::shared_ptr<NavigationDelegate> delegate = r.current) {
    if (r.committed) {
      delegate->did_fail(*r.native, failure);
    } else {
      delegate->did_fail_provisional(*r.native, failure);
    }
  }
  // The engine's own error page is never shown: the delegate decides what replaces a failed load.
  return TRUE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  WindowRecord& r = rec(data);
  r.process_ended = true;
  end_print_without_page(r);
  if (std::shared_ptr<NavigationDelegate> delegate = r.current) {
    delegate->web_content_process_did_terminate(*r.native);
  }
}

PermissionKind permission_kind(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    bool audio = webkit_user_media_permission_is_for_audio_device(media);
    bool video = webkit_user_media_permission_is_for_video_device(media);
    if (audio && video)
      return PermissionKind::CameraAndMicrophone;
    if (video)
      return PermissionKind::Camera;
    if (audio)
      return PermissionKind::Microphone;
    return PermissionKind::Other;
  }
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request))
    return PermissionKind::Geolocation;
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request))
    return PermissionKind::Notifications;
  return PermissionKind::Other;
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  WindowRecord& r = rec(data);
  if (!r.spec.on_permission) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  switch (r.spec.on_permission(permission_kind(request))) {
    case PermissionAnswer::Allow:
      webkit_permission_request_allow(request);
      return TRUE;
    case PermissionAnswer::Deny:
      webkit_permission_request_deny(request);
      return TRUE;
    case PermissionAnswer::Prompt:
      break;
  }
  return FALSE;
}

// The engine asks for a web view to show a new window in. This shell never lets the engine open
// windows of its own: the hook is told, and whatever it answers, no view is returned (a returned
// view would have to be related to this one, and the product opens its windows itself). Only one
// request per press of the person's reaches the hook; the rest are refused as a browser's pop-up
// rule refuses them.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  WindowRecord& r = rec(data);
  if (r.spec.on_new_window && grant_new_window(r)) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    NewWindowRequest req{request != nullptr ? text_or_empty(webkit_uri_request_get_uri(request))
                                            : std::string()};
    (void)r.spec.on_new_window(req);
  }
  return nullptr;
}

// The client's own print dialog, whatever the desktop offers (see print.h).
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  request_print(rec(data), operation);
  return TRUE;
}

// The engine makes the window full screen itself (and Esc leaves it); the menu bar goes for that
// time, so that the page's element fills the screen.
gboolean on_enter_fullscreen(WebKitWebView*, gpointer data) {
  WindowRecord& r = rec(data);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(r.window.get()), FALSE);
  return FALSE;
}

gboolean on_leave_fullscreen(WebKitWebView*, gpointer data) {
  WindowRecord& r = rec(data);
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(r.window.get()), TRUE);
  return FALSE;
}

// The view lives on with its record until the destroy signal has returned; whatever the engine asks
// it meanwhile is refused without reaching the product.
gboolean refuse_decision(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType,
                         gpointer) {
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_window_realize(GtkWidget* widget, gpointer data) {
  WindowRecord& r = rec(data);
  set_window_icon(GTK_WINDOW(widget), r.core->config().default_window_icon);
}

}  // namespace

void connect_engine_signals(WindowRecord& record, GtkWidget* window, GtkWidget* view) {
  WindowRecord* raw = &record;
  auto& s = record.signals;
  s.emplace_back(view, "decide-policy", cb(on_decide_policy), raw);
  s.emplace_back(view, "load-changed", cb(on_load_changed), raw);
  s.emplace_back(view, "load-failed", cb(on_load_failed), raw);
  s.emplace_back(view, "web-process-terminated", cb(on_web_process_terminated), raw);
  s.emplace_back(view, "permission-request", cb(on_permission_request), raw);
  s.emplace_back(view, "create", cb(on_create), raw);
  s.emplace_back(view, "print", cb(on_print), raw);
  s.emplace_back(view, "enter-fullscreen", cb(on_enter_fullscreen), raw);
  s.emplace_back(view, "leave-fullscreen", cb(on_leave_fullscreen), raw);
  connect_context_menu(record, view);
  s.emplace_back(window, "realize", cb(on_window_realize), raw);
}

void end_engine_signals(WindowRecord& record) {
  record.destroyed = true;
  // A closed window's delegate, hooks and downloads never hear from the engine again.
  record.signals.clear();
  record.signals.emplace_back(record.view.get(), "decide-policy", cb(refuse_decision), nullptr);
  webkit_web_view_stop_loading(record.view.get());
  drop_held_decisions(record);
  record.print.reset();
  record.overlays.reset();
  record.current.reset();
}

}  // namespace vellumo::shell::gtk
