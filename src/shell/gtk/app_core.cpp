#include "shell/gtk/app_core.h"

#include <optional>

#include "core/support/error_line.h"
#include "shell/gtk/downloads/download_record.h"
#include "shell/gtk/navigation/engine_signals.h"
#include "shell/gtk/navigation/inner_delegate.h"
#include "shell/gtk/process/asset_scheme.h"
#include "shell/gtk/process/open_with_handler.h"
#include "shell/gtk/process/single_instance.h"
#include "shell/gtk/process/spell_checking.h"
#include "shell/gtk/process/website_data.h"
#include "shell/gtk/support/text.h"
#include "shell/gtk/window/about_dialog.h"
#include "shell/gtk/window/handles.h"
#include "shell/gtk/window/menu_bar.h"
#include "shell/gtk/window/window_record.h"
#include "shell/gtk/window/zoom_level.h"

namespace vellumo::shell::gtk {

AppCore::AppCore(ShellConfig config, AppBuilder builder,
                 std::shared_ptr<ExitOnSignals> exit_on_signals)
    : config_(std::move(config)),
      builder_(std::move(builder)),
      exit_on_signals_(std::move(exit_on_signals)) {}

AppCore::~AppCore() {
  exit_on_signals_->clear_target();
  tasks_.close();
}

Result<std::shared_ptr<AppCore>> AppCore::create(ShellConfig config, AppBuilder builder,
                                                 std::vector<std::string> args,
                                                 std::shared_ptr<ExitOnSignals> exit_on_signals) {
  // Handles, hooks and workers may hold the last reference on any thread; GTK objects and the
  // engine's objects are only ever released on the main thread.
  std::shared_ptr<AppCore> core(
      new AppCore(std::move(config), std::move(builder), std::move(exit_on_signals)),
      [](AppCore* c) {
        if (c->is_main_thread()) {
          delete c;
          return;
        }
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer p) -> gboolean {
              delete static_cast<AppCore*>(p);
              return G_SOURCE_REMOVE;
            },
            c, nullptr);
      });
  if (Result<void> started = core->start(std::move(args)); !started)
    return fail(started.error());
  return core;
}

Result<void> AppCore::start(std::vector<std::string> args) {
  // A signal to stop takes the quit path, so the loop ends, windows and their web processes go,
  // and the status is 0. Set before anything that waits (the display, the running instance, the
  // bus): a signal meanwhile is taken up once the loop runs.
  exit_on_signals_->set_target([this] { exit(0); });
  std::string id = config_.identifier;
  if (!g_application_id_is_valid(id.c_str()))
    return fail(Error{"invalid application id: " + id});
  // The toolkit names the windows' X11 class after the program; with the application id there, the
  // desktop matches the windows to the desktop entry of that name (on Wayland the id itself goes).
  g_set_prgname(id.c_str());
  // The engine's network session and scheme registration need the toolkit up, and the toolkit
  // needs a display: without one, stop here with an error instead of crashing in the engine.
  if (!tk::init()) {
    const char* display = g_getenv("DISPLAY");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    return fail(Error{std::string("cannot open a display (DISPLAY=") + (display ? display : "") +
                      ", WAYLAND_DISPLAY=" + (wayland ? wayland : "") + ")"});
  }
  // Unique only when the product asks for one instance; otherwise any number may run.
  const bool unique = static_cast<bool>(builder_.second_instance);
  if (unique) {
    g_autofree char* cwd = g_get_current_dir();
    instance_ = std::make_unique<InstanceClaim>(
        claim_single_instance(id, text_or_empty(gdk_display_get_name(gdk_display_get_default())),
                              LaunchMessage{std::move(args), cwd}, [this](LaunchMessage launch) {
                                builder_.second_instance(shared_from_this(), std::move(launch.args),
                                                         std::move(launch.cwd));
                              }));
    // Nothing of the engine has started yet, and nothing will.
    if (instance_->handed_over) {
      ends_at_once_ = true;
      return Ok{};
    }
    // The running instance lives (it holds the lock) but is stopped or hung. A second engine on
    // its cookie store, zoom file and download records could undo its writes, and this start's
    // clean-up of unfinished downloads would remove the files it is still writing: refuse.
    if (instance_->unanswered) {
      // Asked to stop while waiting for it: that is what happens, with the status of a clean end.
      if (stop_signal_received()) {
        ends_at_once_ = true;
        return Ok{};
      }
      return fail(Error{config_.product_name +
                        " is already running on this display but does not answer (" +
                        *instance_->unanswered + "); not starting a second one on the same data"});
    }
  }
  // The meeting point above decides uniqueness, per display; the bus would make it per bus.
  app_ =
      GObjectPtr<GtkApplication>::adopt(gtk_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE));
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(G_APPLICATION(app_.get()), nullptr, &error))
    return fail(Error{std::string("cannot register the application: ") +
                      (error != nullptr ? error->message : "unknown error")});
  if (unique)
    bus_name_ = std::make_unique<BusName>(G_APPLICATION(app_.get()), id);
  // Before anything draws: the first window fixes the toolkit's renderer. A launch that was handed
  // over never gets here and draws nothing.
  rendering_ = apply_rendering_choice();
  signals_.emplace_back(app_.get(), "activate", G_CALLBACK(on_activate), this);
  // A closed window leaves the application at once, while the window object itself lives on as
  // long as anyone holds it (this shell does, until the record goes): its "destroy" comes later.
  signals_.emplace_back(app_.get(), "window-removed", G_CALLBACK(on_window_removed), this);
  // The engine's default session would keep website data in folders shared with every other
  // program on the engine; this application keeps its own.
  auto session = make_network_session(id);
  if (!session)
    return fail(session.error());
  network_session_ = std::move(session->session);
  // Where website data stays in memory, so does the zoom level.
  zoom_ =
      std::make_unique<ZoomLevel>(session->in_memory_because ? std::nullopt : zoom_level_file(id));
  if (session->in_memory_because) {
    write_error_line(config_.product_name +
                     " keeps website data in memory for this run: " + *session->in_memory_because);
  }
  signals_.emplace_back(network_session_.get(), "download-started", G_CALLBACK(on_download_started),
                        this);
  register_asset_scheme(network_session_.get(), config_);
  apply_spell_checking(network_session_.get());
  return install_menu();
}

Result<void> AppCore::install_menu() {
  if (!builder_.menu)
    return Ok{};
  GtkMenuSystem menus(config_.product_name);
  Result<menu::MenuBar> bar = builder_.menu(menus);
  if (!bar)
    return fail(bar.error());
  auto installed = install_menu_bar(*this, app_.get(), *bar);
  if (!installed)
    return fail(installed.error());
  menu_ = std::move(installed.value());
  return Ok{};
}

void AppCore::menu_command(const std::string& id) {
  if (builder_.on_menu_event)
    builder_.on_menu_event(shared_from_this(), MenuEvent{id});
}

void AppCore::show_about() {
  const bool first = !about_;
  present_about(app_.get(), config_, about_);
  if (first && about_ && menu_)
    add_page_first_keys(*menu_, about_.get());
}

bool AppCore::has_visible_windows() const {
  for (const auto& [id, r] : windows_) {
    if (r->destroyed || !gtk_widget_get_visible(GTK_WIDGET(r->window.get())))
      continue;
    if (!tk::is_minimized(r->window.get()))
      return true;
  }
  return false;
}

Result<int> AppCore::run(RunEventHandler on_event) {
  if (ends_at_once_)
    return 0;
  on_event_ = std::move(on_event);
  // Closing the last window must not end the application by itself; exit is decided in emit().
  g_application_hold(G_APPLICATION(app_.get()));
  // No arguments reach GTK: the program reads none.
  g_application_run(G_APPLICATION(app_.get()), 0, nullptr);
  // The program is on its way out with its status: a further signal has nothing left to do.
  exit_on_signals_->clear_target();
  // Later launches no longer wait for this instance: they find its place free and start anew.
  instance_.reset();
  bus_name_.reset();
  tasks_.close();
  // Windows still open are destroyed before the event handler goes away.
  for (auto& [id, r] : windows_) {
    if (!r->destroyed)
      tk::destroy_window(r->window.get());
  }
  windows_.clear();
  if (about_)
    tk::destroy_window(about_.get());
  about_.reset();
  downloads_.clear();
  timers_.clear();
  on_event_ = nullptr;
  if (setup_error_)
    return fail(*setup_error_);
  return exit_status_;
}

void AppCore::on_activate(GApplication*, gpointer self) {
  auto* core = static_cast<AppCore*>(self);
  // Later activations come from the desktop asking the running application to show itself.
  if (core->activated_) {
    RunEvent reopen;
    reopen.kind = RunEventKind::Reopen;
    reopen.has_visible_windows = core->has_visible_windows();
    core->emit(reopen);
    return;
  }
  core->activated_ = true;
  if (core->builder_.setup) {
    Result<void> r = core->builder_.setup(core->shared_from_this());
    if (!r) {
      // The caller of run() decides what a failed setup means for the process.
      core->setup_error_ = r.error();
      g_application_quit(G_APPLICATION(core->app_.get()));
      return;
    }
  }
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
  if (find(spec.label) != nullptr)
    return fail(Error{"a window with the label '" + spec.label + "' already exists"});
  std::string label = spec.label;
  std::uint64_t id = next_window_id_++;
  auto made = make_window(*this, app_.get(), id, std::move(spec));
  if (!made)
    return fail(made.error());
  windows_[id] = std::move(made.value());
  return make_window_handle(weak_from_this(), label, id);
}

WindowRecord* AppCore::find(const std::string& label) const {
  for (const auto& [id, r] : windows_) {
    if (r->label == label && !r->destroyed)
      return r.get();
  }
  return nullptr;
}

WindowRecord* AppCore::find(std::uint64_t id) const {
  auto it = windows_.find(id);
  return it != windows_.end() && !it->second->destroyed ? it->second.get() : nullptr;
}

WindowRecord* AppCore::find(GtkWindow* window) const {
  for (const auto& [id, r] : windows_) {
    if (r->window.get() == window && !r->destroyed)
      return r.get();
  }
  return nullptr;
}

double AppCore::zoom_level() const {
  return zoom_ ? zoom_->level() : 1.0;
}

void AppCore::set_zoom_level(double level) {
  if (!zoom_)
    return;
  zoom_->set(level);
  for (const auto& [id, r] : windows_) {
    if (!r->destroyed)
      webkit_web_view_set_zoom_level(r->view.get(), level);
  }
}

WindowRecord* AppCore::find(WebKitWebView* view) const {
  for (const auto& [id, r] : windows_) {
    if (r->view.get() == view && !r->destroyed)
      return r.get();
  }
  return nullptr;
}

std::shared_ptr<Window> AppCore::get_window(const std::string& label) const {
  std::shared_ptr<Window> out;
  auto self = std::const_pointer_cast<AppCore>(shared_from_this());
  (void)self->run_on_main_and_wait([&] {
    if (WindowRecord* r = find(label))
      out = make_window_handle(self, label, r->id);
  });
  return out;
}

std::vector<std::shared_ptr<Window>> AppCore::windows() const {
  std::vector<std::shared_ptr<Window>> out;
  auto self = std::const_pointer_cast<AppCore>(shared_from_this());
  (void)self->run_on_main_and_wait([&] {
    for (const auto& [id, r] : windows_) {
      if (!r->destroyed)
        out.push_back(make_window_handle(self, r->label, id));
    }
  });
  return out;
}

std::shared_ptr<WebView> AppCore::get_web_view(const std::string& label) const {
  std::shared_ptr<Window> w = get_window(label);
  return w ? w->web_view() : nullptr;
}

bool AppCore::is_main_thread() const {
  return tasks_.is_main_thread();
}

Result<void> AppCore::post(std::function<void()> task) {
  return tasks_.post(std::move(task));
}

Result<void> AppCore::run_on_main_and_wait(std::function<void()> task) {
  return tasks_.run_and_wait(std::move(task));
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

Result<void, OpenFailure> AppCore::open_path_with_default_handler(const std::string& path) {
  return open_with_handler(path);
}

Result<void> AppCore::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  // The timer's source belongs to the main context: it is made there.
  return post([self = shared_from_this(), delay, task = std::move(task)]() mutable {
    self->start_timer(delay, std::move(task));
  });
}

namespace {
struct TimerKey {
  AppCore* core;
  std::uint64_t id;
};
}  // namespace

void AppCore::start_timer(std::chrono::milliseconds delay, std::function<void()> task) {
  std::uint64_t id = next_timer_id_++;
  auto* key = new TimerKey{this, id};
  guint source =
      g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), &AppCore::on_timer,
                         key, [](gpointer data) { delete static_cast<TimerKey*>(data); });
  timers_[id] = Timer{std::move(task), SourceId(source)};
}

gboolean AppCore::on_timer(gpointer data) {
  auto* key = static_cast<TimerKey*>(data);
  AppCore* core = key->core;
  auto it = core->timers_.find(key->id);
  if (it == core->timers_.end())
    return G_SOURCE_REMOVE;
  // The source ends by returning below; the task may start further timers.
  it->second.source.release();
  std::function<void()> task = std::move(it->second.task);
  core->timers_.erase(it);
  task();
  return G_SOURCE_REMOVE;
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

void AppCore::on_window_removed(GtkApplication*, GtkWindow* window, gpointer self) {
  auto* core = static_cast<AppCore*>(self);
  WindowRecord* closed = nullptr;
  for (const auto& [id, r] : core->windows_) {
    if (r->window.get() == window && !r->destroyed)
      closed = r.get();
  }
  if (closed == nullptr)
    return;
  end_engine_signals(*closed);
  core->window_destroyed(*closed);
}

void AppCore::window_destroyed(WindowRecord& record) {
  std::string label = record.label;
  std::uint64_t id = record.id;
  // The record goes after the destroy signal has finished with it.
  (void)post([self = shared_from_this(), id] { self->windows_.erase(id); });
  RunEvent destroyed;
  destroyed.kind = RunEventKind::WindowDestroyed;
  destroyed.window_label = label;
  emit(destroyed);

  bool any_left = false;
  for (const auto& [other, r] : windows_)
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

void AppCore::on_download_started(EngineSession*, WebKitDownload* download, gpointer self) {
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
