/*
 * Builds a window and its web view, and turns the engine's signals into calls on the record's
 * current navigation delegate. Each engine decision is wrapped in a shared handler that answers
 * the engine at most once and ignores it if nobody answers. The shell's own delegate allows
 * actions, downloads responses the view cannot show, passes downloads to the core and reports
 * loads to the page-load hook. Window and web view handles hold only the core, the label and the
 * number; each call runs on the main thread, looks the record up again and fails once the window
 * is gone.
 */
#include "shell/gtk/window_record.h"

#include <gdk/x11/gdkx.h>

#include <optional>

#include "shell/gtk/app_core.h"
#include "shell/gtk/window_icon.h"

namespace vellumo::shell::gtk {
namespace {

// A null C string from the engine becomes an empty string.
std::string text_or_empty(const char* s) {
  return s != nullptr ? s : "";
}

// ---- decisions -------------------------------------------------------------------------------

// Answers the engine once; a decision that nobody answered is ignored when the last copy of its
// handler goes away, so the engine never waits forever.
class PendingDecision {
 public:
  // Takes a reference of its own, so the decision can be answered after the signal handler has
  // returned.
  explicit PendingDecision(WebKitPolicyDecision* d)
      : decision_(GObjectPtr<WebKitPolicyDecision>::ref(d)) {}
  ~PendingDecision() {
    if (!answered_)
      webkit_policy_decision_ignore(decision_.get());
  }
  PendingDecision(const PendingDecision&) = delete;
  PendingDecision& operator=(const PendingDecision&) = delete;

  // Only the first answer reaches the engine; later calls, and the destructor's ignore, do
  // nothing.
  void answer(Policy policy) {
    if (answered_)
      return;
    answered_ = true;
    switch (policy) {
      case Policy::Allow:
        webkit_policy_decision_use(decision_.get());
        break;
      case Policy::Cancel:
        webkit_policy_decision_ignore(decision_.get());
        break;
      case Policy::Download:
        webkit_policy_decision_download(decision_.get());
        break;
    }
  }

 private:
  GObjectPtr<WebKitPolicyDecision> decision_;
  bool answered_ = false;
};

// The handler can be copied and called later. Every copy shares one PendingDecision, so the engine
// gets exactly one answer.
DecisionHandler make_handler(WebKitPolicyDecision* decision) {
  auto pending = std::make_shared<PendingDecision>(decision);
  return [pending](Policy policy) { pending->answer(policy); };
}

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
  // An exact match that is not a redirect consumes the program's URL, so a later request for the
  // same URL, such as an iframe's, is not counted. The provisional flag then carries the program's
  // redirects until the load commits, fails or finishes.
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

// The URL and redirect fields are filled before is_main_frame, which reads them. New-window
// actions get no target frame.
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
    out.http = out.status_code != 0 && out.url &&
               (out.url->rfind("http:", 0) == 0 || out.url->rfind("https:", 0) == 0);
  }
  return out;
}

// ---- the shell's own delegate ----------------------------------------------------------------

class InnerDelegate final : public NavigationDelegate {
 public:
  // Allows every navigation action. A response is allowed when the view can show its type and
  // otherwise becomes a download.
  explicit InnerDelegate(WindowRecord& record) : record_(record) {}

  void decide_policy_for_action(NativeWebView&, const NavigationAction&,
                                DecisionHandler decide) override {
    decide(Policy::Allow);
  }
  void decide_policy_for_response(NativeWebView&, const NavigationResponse& response,
                                  DecisionHandler decide) override {
    decide(response.can_show_mime_type ? Policy::Allow : Policy::Download);
  }
  void did_commit(NativeWebView&) override { page_load(PageLoadPhase::Started); }
  void did_finish(NativeWebView&) override { page_load(PageLoadPhase::Finished); }
  void action_did_become_download(NativeWebView&, const NavigationAction&,
                                  std::shared_ptr<DownloadHandle> download) override {
    claim(download);
  }
  void response_did_become_download(NativeWebView&, const NavigationResponse&,
                                    std::shared_ptr<DownloadHandle> download) override {
    claim(download);
  }

 private:
  // The URL is read from the view when the event fires, so "started" and "finished" each report
  // the page at that moment.
  void page_load(PageLoadPhase phase) {
    if (!record_.spec.on_page_load)
      return;
    record_.spec.on_page_load(
        PageLoadEvent{phase, text_or_empty(webkit_web_view_get_uri(record_.view.get()))});
  }
  void claim(const std::shared_ptr<DownloadHandle>& download);

  WindowRecord& record_;
};

// The claimed flag lets one download be passed to the core only once, even if both the action and
// the response report it.
class GtkDownloadHandle final : public DownloadHandle {
 public:
  explicit GtkDownloadHandle(WebKitDownload* d) : download_(GObjectPtr<WebKitDownload>::ref(d)) {}
  std::string url() const override {
    WebKitURIRequest* request = webkit_download_get_request(download_.get());
    return request != nullptr ? text_or_empty(webkit_uri_request_get_uri(request)) : "";
  }
  WebKitDownload* get() const { return download_.get(); }
  bool claimed = false;

 private:
  GObjectPtr<WebKitDownload> download_;
};

void InnerDelegate::claim(const std::shared_ptr<DownloadHandle>& download) {
  // Handles that are not this shell's own are ignored.
  auto* handle = dynamic_cast<GtkDownloadHandle*>(download.get());
  if (handle == nullptr || handle->claimed)
    return;
  handle->claimed = true;
  record_.core->claim_download(record_, handle->get());
}

// ---- the native web view ---------------------------------------------------------------------

class NativeWebViewImpl final : public NativeWebView {
 public:
  // The signal handlers read the record's current delegate, so setting a delegate here redirects
  // every later event. The shell's own delegate stays held in the record.
  explicit NativeWebViewImpl(WindowRecord& record) : record_(record) {}
  std::string label() const override { return record_.label; }
  std::shared_ptr<AppHandle> app() const override { return record_.core->shared_from_this(); }
  std::shared_ptr<NavigationDelegate> navigation_delegate() const override {
    return record_.current;
  }
  void set_navigation_delegate(std::shared_ptr<NavigationDelegate> delegate) override {
    record_.current = std::move(delegate);
  }

 private:
  WindowRecord& record_;
};

// ---- signal handlers (main thread) -----------------------------------------------------------

WindowRecord& rec(gpointer data) {
  return *static_cast<WindowRecord*>(data);
}

// The local copy keeps the delegate alive for this call even if it replaces itself meanwhile.
// Returning TRUE tells the engine the decision is handled, and the handler answers it now or
// later.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  WindowRecord& r = rec(data);
  std::shared_ptr<NavigationDelegate> delegate = r.current;
  // With no delegate, the decision is ignored.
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
          make_handler(decision));
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      delegate->decide_policy_for_response(*r.native,
                                           to_response(WEBKIT_RESPONSE_POLICY_DECISION(decision)),
                                           make_handler(decision));
      return TRUE;
  }
  // A decision type not listed above is ignored.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  WindowRecord& r = rec(data);
  std::shared_ptr<NavigationDelegate> delegate = r.current;
  switch (event) {
    // A new load clears both flags, so commit and failure are judged per load.
    case WEBKIT_LOAD_STARTED:
      r.committed = false;
      r.failed = false;
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
    case WEBKIT_LOAD_COMMITTED:
      r.committed = true;
      // Once a load commits, a later redirect no longer counts as the program's own.
      r.program_load_provisional = false;
      // Kept so the page stays known after the engine forgets its URL.
      r.committed_url = text_or_empty(webkit_web_view_get_uri(r.view.get()));
      if (delegate)
        delegate->did_commit(*r.native);
      break;
    case WEBKIT_LOAD_FINISHED:
      r.program_load_provisional = false;
      // The engine reports "finished" after a failure too; a failed load never finished.
      if (!r.failed && delegate)
        delegate->did_finish(*r.native);
      break;
  }
}

// A failure before commit goes to did_fail_provisional and one after goes to did_fail. Setting
// failed keeps the "finished" event that follows from being forwarded.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  WindowRecord& r = rec(data);
  r.failed = true;
  r.program_load_provisional = false;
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
  if (std::shared_ptr<NavigationDelegate> delegate = r.current) {
    delegate->web_content_process_did_terminate(*r.native);
  }
}

// A media request for neither audio nor video gives Other, as does any other request type.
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
  // With no hook, every request is denied.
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
  // For Prompt, FALSE leaves the request to other handlers and the engine's own handling.
  return FALSE;
}

// The engine asks for a web view to show a new window in. This shell never lets the engine open
// windows of its own: the hook is told, and whatever it answers, no view is returned (a returned
// view would have to be related to this one, and the product opens its windows itself).
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  // The hook's answer is discarded; it only learns the URL, which is empty when the action has no
  // request.
  WindowRecord& r = rec(data);
  if (r.spec.on_new_window) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    NewWindowRequest req{request != nullptr ? text_or_empty(webkit_uri_request_get_uri(request))
                                            : std::string()};
    (void)r.spec.on_new_window(req);
  }
  return nullptr;
}

void on_window_destroy(GtkWidget*, gpointer data) {
  WindowRecord& r = rec(data);
  // The guard lets the core hear of a window's end only once.
  if (r.destroyed)
    return;
  r.destroyed = true;
  r.core->window_destroyed(r);
}

// The icon goes on at realize because the X11 window exists only from then on.
void on_window_realize(GtkWidget* widget, gpointer data) {
  WindowRecord& r = rec(data);
  set_window_icon(GTK_WINDOW(widget), r.core->config().default_window_icon);
}

// Lets a handler of any signature be passed where GLib expects a GCallback.
template <class F>
GCallback cb(F f) {
  return G_CALLBACK(f);
}

}  // namespace

Result<std::unique_ptr<WindowRecord>> make_window(AppCore& core, GtkApplication* app,
                                                  std::uint64_t id, WindowSpec spec) {
  auto r = std::make_unique<WindowRecord>();
  r->core = &core;
  r->id = id;
  r->label = spec.label;

  // A new settings object is adopted, because it comes owned; the window and view below are only
  // referenced.
  GObjectPtr<WebKitSettings> settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), spec.devtools);
  // Media streams are enabled only together with mock capture devices.
  if (core.config().mock_capture_devices) {
    webkit_settings_set_enable_media_stream(settings.get(), TRUE);
    webkit_settings_set_enable_mock_capture_devices(settings.get(), TRUE);
  }

  GtkWidget* view_widget =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(), "network-session",
                              webkit_network_session_get_default(), nullptr));
  GtkWidget* window_widget = gtk_application_window_new(app);
  // The record holds its own references, so the objects outlive the window's destruction until the
  // record is released.
  r->window = GObjectPtr<GtkWindow>::ref(GTK_WINDOW(window_widget));
  gtk_window_set_child(r->window.get(), view_widget);
  r->view = GObjectPtr<WebKitWebView>::ref(WEBKIT_WEB_VIEW(view_widget));

  gtk_window_set_title(r->window.get(), spec.title.c_str());
  gtk_window_set_default_size(r->window.get(), static_cast<int>(spec.inner_size.width),
                              static_cast<int>(spec.inner_size.height));
  if (spec.min_inner_size) {
    // A size request on the web view, not the window: the window's minimum then grows by whatever
    // the window adds around its content.
    gtk_widget_set_size_request(view_widget, static_cast<int>(spec.min_inner_size->width),
                                static_cast<int>(spec.min_inner_size->height));
  }
  // This shell never intercepts files dropped on a web view; with drag_drop_handling off there is
  // nothing to switch off, and drops reach the page as ordinary web drag-and-drop.

  r->native = std::make_unique<NativeWebViewImpl>(*r);
  r->inner = std::make_shared<InnerDelegate>(*r);
  r->current = r->inner;

  // Handlers get the record's address, which stays the same when the unique_ptr is moved out and
  // into the registry.
  WindowRecord* raw = r.get();
  r->signals.emplace_back(view_widget, "decide-policy", cb(on_decide_policy), raw);
  r->signals.emplace_back(view_widget, "load-changed", cb(on_load_changed), raw);
  r->signals.emplace_back(view_widget, "load-failed", cb(on_load_failed), raw);
  r->signals.emplace_back(view_widget, "web-process-terminated", cb(on_web_process_terminated),
                          raw);
  r->signals.emplace_back(view_widget, "permission-request", cb(on_permission_request), raw);
  r->signals.emplace_back(view_widget, "create", cb(on_create), raw);
  r->signals.emplace_back(window_widget, "destroy", cb(on_window_destroy), raw);
  r->signals.emplace_back(window_widget, "realize", cb(on_window_realize), raw);

  // The spec's fields used above are read before it moves into the record; later reads go through
  // r->spec.
  r->spec = std::move(spec);
  // Set before the load starts, so the first navigation decision counts as the program's own
  // main-frame load.
  r->program_navigation = r->spec.url;
  webkit_web_view_load_uri(r->view.get(), r->spec.url.c_str());
  gtk_window_present(r->window.get());
  return r;
}

// ---- handles ---------------------------------------------------------------------------------

namespace {

Error gone(const std::string& label) {
  return Error{"window '" + label + "' not found"};
}

// Runs `f` with the record on the main thread; fails when the record is gone.
template <class T, class F>
Result<T> with_record(const std::weak_ptr<AppCore>& weak, const std::string& label,
                      std::uint64_t id, F f) {
  // The core is held only weakly, so a handle that outlives the application gets an error instead.
  std::shared_ptr<AppCore> core = weak.lock();
  if (!core)
    return fail(Error{"application has ended"});
  std::optional<Result<T>> out;
  // The caller waits for the task, so capturing out and f by reference is sound while it runs.
  Result<void> ran = core->run_on_main_and_wait([&] {
    WindowRecord* r = core->find(label, id);
    if (r == nullptr || r->destroyed) {
      out.emplace(fail(gone(label)));
      return;
    }
    out.emplace(f(*r));
  });
  // When the task could not run on the main thread, its error is returned and out stays empty.
  if (!ran)
    return fail(ran.error());
  return std::move(*out);
}

// Holds the label and number rather than the record, so a handle whose window has gone gets a "not
// found" error.
class GtkWebViewHandle final : public WebView {
 public:
  GtkWebViewHandle(std::weak_ptr<AppCore> core, std::string label, std::uint64_t id)
      : core_(std::move(core)), label_(std::move(label)), id_(id) {}

  std::string label() const override { return label_; }
  std::shared_ptr<AppHandle> app() const override { return core_.lock(); }
  // After the web content process ends the engine reports no URL, so the last committed page is
  // used. An error comes only when both are empty.
  Result<std::string> current_url() const override {
    return with_record<std::string>(core_, label_, id_, [](WindowRecord& r) -> Result<std::string> {
      std::string uri = text_or_empty(webkit_web_view_get_uri(r.view.get()));
      if (uri.empty())
        uri = r.committed_url;
      if (uri.empty())
        return fail(Error{"web view has no URL"});
      return uri;
    });
  }
  Result<void> navigate(const std::string& url) override {
    auto r = with_record<Ok>(core_, label_, id_, [&](WindowRecord& w) -> Result<Ok> {
      // Marked as the program's own, so the navigation decision treats it as a main-frame load.
      w.program_navigation = url;
      webkit_web_view_load_uri(w.view.get(), url.c_str());
      return Ok{};
    });
    if (!r)
      return fail(r.error());
    return Ok{};
  }
  Result<void> with_native(std::function<void(NativeWebView&)> task) override {
    std::shared_ptr<AppCore> core = core_.lock();
    if (!core)
      return fail(Error{"application has ended"});
    // On the main thread the task runs at once and a missing window is an error.
    if (core->is_main_thread()) {
      WindowRecord* r = core->find(label_, id_);
      if (r == nullptr || r->destroyed)
        return fail(gone(label_));
      task(*r->native);
      return Ok{};
    }
    // From another thread the task is posted and the result is only that of posting. The record is
    // looked up again when the task runs, and the task is skipped if the window has gone by then.
    return core->post([core, label = label_, id = id_, task = std::move(task)] {
      WindowRecord* r = core->find(label, id);
      if (r != nullptr && !r->destroyed)
        task(*r->native);
    });
  }

 private:
  std::weak_ptr<AppCore> core_;
  std::string label_;
  std::uint64_t id_;
};

class GtkWindowHandle final : public Window {
 public:
  GtkWindowHandle(std::weak_ptr<AppCore> core, std::string label, std::uint64_t id)
      : core_(std::move(core)), label_(std::move(label)), id_(id) {}

  std::string label() const override { return label_; }
  std::shared_ptr<WebView> web_view() const override {
    return make_web_view_handle(core_, label_, id_);
  }
  Result<void> unminimize() override {
    return act([](WindowRecord& r) { gtk_window_unminimize(r.window.get()); });
  }
  Result<void> show() override {
    return act([](WindowRecord& r) { gtk_widget_set_visible(GTK_WIDGET(r.window.get()), TRUE); });
  }
  Result<void> focus() override {
    return act([](WindowRecord& r) { gtk_window_present(r.window.get()); });
  }
  // Logical size times the scale factor gives device pixels; with scale 2 and width 800, width is
  // 1600. Before the window has been laid out its size is 0, so the default size is used.
  Result<PhysicalSize> inner_size() const override {
    return with_record<PhysicalSize>(
        core_, label_, id_, [](WindowRecord& r) -> Result<PhysicalSize> {
          GtkWidget* w = GTK_WIDGET(r.window.get());
          int scale = gtk_widget_get_scale_factor(w);
          int width = gtk_widget_get_width(w);
          int height = gtk_widget_get_height(w);
          if (width <= 0 || height <= 0)
            gtk_window_get_default_size(r.window.get(), &width, &height);
          return PhysicalSize{static_cast<std::uint32_t>(width * scale),
                              static_cast<std::uint32_t>(height * scale)};
        });
  }
  Result<PhysicalPosition> outer_position() const override {
    return with_record<PhysicalPosition>(
        core_, label_, id_, [](WindowRecord& r) { return x11_outer_position(r.window.get()); });
  }
  // Device pixels are divided back by the scale with integer division; with scale 2, 1601 becomes
  // 800.
  Result<void> set_size(PhysicalSize size) override {
    return act([size](WindowRecord& r) {
      int scale = gtk_widget_get_scale_factor(GTK_WIDGET(r.window.get()));
      gtk_window_set_default_size(r.window.get(), static_cast<int>(size.width) / scale,
                                  static_cast<int>(size.height) / scale);
    });
  }
  // Moving works only on X11; elsewhere the error from x11_move is returned.
  Result<void> set_position(PhysicalPosition position) override {
    auto r = with_record<Ok>(core_, label_, id_, [position](WindowRecord& w) -> Result<Ok> {
      Result<void> moved = x11_move(w.window.get(), position);
      if (!moved)
        return fail(moved.error());
      return Ok{};
    });
    if (!r)
      return fail(r.error());
    return Ok{};
  }
  // Destroying the window emits its destroy signal, which marks the record and tells the core.
  Result<void> destroy() override {
    return act([](WindowRecord& r) { gtk_window_destroy(r.window.get()); });
  }

 private:
  // Runs f on the record and turns the result into success or the with_record error.
  template <class F>
  Result<void> act(F f) {
    auto r = with_record<Ok>(core_, label_, id_, [&](WindowRecord& w) -> Result<Ok> {
      f(w);
      return Ok{};
    });
    if (!r)
      return fail(r.error());
    return Ok{};
  }

  std::weak_ptr<AppCore> core_;
  std::string label_;
  std::uint64_t id_;
};

}  // namespace

// The handle takes a reference of its own on the download.
std::shared_ptr<DownloadHandle> make_download_handle(WebKitDownload* download) {
  return std::make_shared<GtkDownloadHandle>(download);
}

std::shared_ptr<Window> make_window_handle(std::weak_ptr<AppCore> core, std::string label,
                                           std::uint64_t id) {
  return std::make_shared<GtkWindowHandle>(std::move(core), std::move(label), id);
}
std::shared_ptr<WebView> make_web_view_handle(std::weak_ptr<AppCore> core, std::string label,
                                              std::uint64_t id) {
  return std::make_shared<GtkWebViewHandle>(std::move(core), std::move(label), id);
}

}  // namespace vellumo::shell::gtk
