#include "shell/gtk/app_core.h"

#include <future>
#include <optional>

#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/download_record.h"
#include "shell/gtk/handles.h"
#include "shell/gtk/inner_delegate.h"
#include "shell/gtk/window_record.h"

namespace vellumo::shell::gtk {

AppCore::AppCore(ShellConfig config, AppBuilder builder)
    : config_(std::move(config)),
      builder_(std::move(builder)),
      main_thread_(std::this_thread::get_id()) {}

AppCore::~AppCore() = default;

Result<void> AppCore::start() {
  std::string id = config_.identifier;
  if (!g_application_id_is_valid(id.c_str()))
    return fail(Error{"invalid application id: " + id});
  // Single-instance handling is the product's own matter, so GLib's uniqueness stays off here.
  app_ =
      GObjectPtr<GtkApplication>::adopt(gtk_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE));
  signals_.emplace_back(app_.get(), "activate", G_CALLBACK(on_activate), this);
  signals_.emplace_back(webkit_network_session_get_default(), "download-started",
                        G_CALLBACK(on_download_started), this);
  register_asset_scheme(config_);
  return Ok{};
}

int AppCore::run(RunEventHandler on_event) {
  on_event_ = std::move(on_event);
  // Closing the last window must not end the application by itself; exit is decided in emit().
  g_application_hold(G_APPLICATION(app_.get()));
  // No arguments reach GTK: the program reads none.
  g_application_run(G_APPLICATION(app_.get()), 0, nullptr);
  // Windows still open are destroyed before the event handler goes away.
  for (auto& [label, r] : windows_) {
    if (!r->destroyed)
      gtk_window_destroy(r->window.get());
  }
  windows_.clear();
  downloads_.clear();
  on_event_ = nullptr;
  return exit_status_;
}

void AppCore::on_activate(GApplication*, gpointer self) {
  auto* core = static_cast<AppCore*>(self);
  if (core->activated_)
    return;
  core->activated_ = true;
  if (core->builder_.setup) {
    Result<void> r = core->builder_.setup(core->shared_from_this());
    if (!r) {
      g_printerr("Failed to setup app: %s\n", r.error().message.c_str());
      std::_Exit(101);
    }
  }
  RunEvent ready;
  ready.kind = RunEventKind::Ready;
  core->emit(ready);
}

void AppCore::emit(const RunEvent& event) {
  if (on_event_)
    on_event_(*this, event);
}

Result<std::shared_ptr<Window>> AppCore::build_window(WindowSpec spec) {
  std::optional<Result<std::shared_ptr<Window>>> out;
  Result<void> ran =
      run_on_main_and_wait([&] { out.emplace(build_window_on_main(std::move(spec))); });
  if (!ran)
    return fail(ran.error());
  return std::move(*out);
}

Result<std::shared_ptr<Window>> AppCore::build_window_on_main(WindowSpec spec) {
  if (!app_)
    return fail(Error{"application is not running"});
  if (WindowRecord* existing = find(spec.label); existing != nullptr && !existing->destroyed) {
    return fail(Error{"a window with the label '" + spec.label + "' already exists"});
  }
  std::string label = spec.label;
  std::uint64_t id = next_window_id_++;
  auto made = make_window(*this, app_.get(), id, std::move(spec));
  if (!made)
    return fail(made.error());
  windows_[label] = std::move(made.value());
  return make_window_handle(weak_from_this(), label, id);
}

WindowRecord* AppCore::find(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

WindowRecord* AppCore::find(const std::string& label, std::uint64_t id) const {
  WindowRecord* r = find(label);
  return r != nullptr && r->id == id ? r : nullptr;
}

WindowRecord* AppCore::find(WebKitWebView* view) const {
  for (const auto& [label, r] : windows_) {
    if (r->view.get() == view && !r->destroyed)
      return r.get();
  }
  return nullptr;
}

std::shared_ptr<Window> AppCore::get_window(const std::string& label) const {
  std::shared_ptr<Window> out;
  auto self = std::const_pointer_cast<AppCore>(shared_from_this());
  (void)self->run_on_main_and_wait([&] {
    if (WindowRecord* r = find(label); r != nullptr && !r->destroyed) {
      out = make_window_handle(self, label, r->id);
    }
  });
  return out;
}

std::vector<std::shared_ptr<Window>> AppCore::windows() const {
  std::vector<std::shared_ptr<Window>> out;
  auto self = std::const_pointer_cast<AppCore>(shared_from_this());
  (void)self->run_on_main_and_wait([&] {
    for (const auto& [label, r] : windows_) {
      if (!r->destroyed)
        out.push_back(make_window_handle(self, label, r->id));
    }
  });
  return out;
}

std::shared_ptr<WebView> AppCore::get_web_view(const std::string& label) const {
  std::shared_ptr<Window> w = get_window(label);
  return w ? w->web_view() : nullptr;
}

bool AppCore::is_main_thread() const {
  return std::this_thread::get_id() == main_thread_;
}

Result<void> AppCore::post(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  // The context keeps the attached source; this owner only drops the creation reference.
  g_autoptr(GSource) source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
  g_source_attach(source, nullptr);
  return Ok{};
}

Result<void> AppCore::run_on_main_and_wait(std::function<void()> task) {
  if (is_main_thread()) {
    task();
    return Ok{};
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  Result<void> posted = post([task = std::move(task), done] {
    task();
    done->set_value();
  });
  if (!posted)
    return posted;
  finished.wait();
  return Ok{};
}

Result<void> AppCore::open_with_default_handler(const std::string& url) {
  // GIO finds the handler for the scheme and starts it with the text as one argument; no shell
  // reads the URL on the way.
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    return fail(Error{error != nullptr ? error->message : "unknown error"});
  }
  return Ok{};
}

void AppCore::exit(int status) {
  (void)post([self = shared_from_this(), status] {
    bool prevented = false;
    RunEvent event;
    event.kind = RunEventKind::ExitRequested;
    event.exit_code = status;
    event.prevent_exit_flag = &prevented;
    self->emit(event);
    // An exit with a status is final; the handler is told, but cannot keep the program alive.
    self->exit_status_ = status;
    if (self->app_)
      g_application_quit(G_APPLICATION(self->app_.get()));
  });
}

void AppCore::window_destroyed(WindowRecord& record) {
  std::string label = record.label;
  std::uint64_t id = record.id;
  // The record goes after the destroy signal has finished with it.
  (void)post([self = shared_from_this(), label, id] {
    if (WindowRecord* r = self->find(label, id); r != nullptr && r->destroyed) {
      self->windows_.erase(label);
    }
  });
  RunEvent destroyed;
  destroyed.kind = RunEventKind::WindowDestroyed;
  destroyed.window_label = label;
  emit(destroyed);

  bool any_left = false;
  for (const auto& [l, r] : windows_)
    any_left = any_left || !r->destroyed;
  if (!any_left) {
    bool prevented = false;
    RunEvent exit_requested;
    exit_requested.kind = RunEventKind::ExitRequested;
    exit_requested.prevent_exit_flag = &prevented;
    emit(exit_requested);
    if (!prevented && app_)
      g_application_quit(G_APPLICATION(app_.get()));
  }
}

void AppCore::on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer self) {
  auto* core = static_cast<AppCore*>(self);
  WebKitWebView* view = webkit_download_get_web_view(download);
  WindowRecord* r = view != nullptr ? core->find(view) : nullptr;
  std::shared_ptr<NavigationDelegate> delegate = r != nullptr ? r->current : nullptr;
  bool claimed = false;
  if (delegate) {
    std::size_t before = core->downloads_.size();
    delegate->response_did_become_download(*r->native, NavigationResponse{},
                                           make_download_handle(download));
    claimed = core->downloads_.size() > before;
  }
  // A download nobody claimed would be written wherever the engine likes: refuse it.
  if (!claimed)
    webkit_download_cancel(download);
}

void AppCore::claim_download(WindowRecord& record, WebKitDownload* download) {
  auto d = std::make_unique<DownloadRecord>();
  d->core = this;
  d->download = GObjectPtr<WebKitDownload>::ref(download);
  d->hooks = record.spec.on_download;
  WebKitURIRequest* request = webkit_download_get_request(download);
  d->url = request != nullptr && webkit_uri_request_get_uri(request) != nullptr
               ? webkit_uri_request_get_uri(request)
               : "";
  DownloadRecord* raw = d.get();
  connect_download_signals(*raw);
  downloads_[raw] = std::move(d);
}

void AppCore::download_ended(DownloadRecord* record) {
  // Released after the "finished" emission that called us has returned.
  (void)post([self = shared_from_this(), record] { self->downloads_.erase(record); });
}

}  // namespace vellumo::shell::gtk
