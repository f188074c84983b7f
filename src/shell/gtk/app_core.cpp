#include "shell/gtk/app_core.h"

#include <optional>

#include "shell/gtk/navigation/engine_signals.h"
#include "shell/gtk/navigation/inner_delegate.h"
#include "shell/gtk/process/open_with_handler.h"
#include "shell/gtk/process/single_instance.h"
#include "shell/gtk/process/spell_checking.h"
#include "shell/gtk/window/about_dialog.h"
#include "shell/gtk/window/handles.h"
#include "shell/gtk/window/menu_bar.h"
#include "shell/gtk/window/spare_view.h"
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
  return windows_.any_visible();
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
  // Its web content process goes with it, before the windows'.
  if (spare_)
    spare_->close();
  // Windows still open are destroyed before the event handler goes away.
  windows_.destroy_all();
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
  std::uint64_t id = windows_.next_id();
  auto made = make_window(*this, app_.get(), id, std::move(spec));
  if (!made)
    return fail(made.error());
  windows_.add(std::move(made.value()));
  return make_window_handle(weak_from_this(), label, id);
}

WindowRecord* AppCore::find(const std::string& label) const {
  return windows_.find(label);
}

WindowRecord* AppCore::find(std::uint64_t id) const {
  return windows_.find(id);
}

WindowRecord* AppCore::find(GtkWindow* window) const {
  return windows_.find(window);
}

void AppCore::page_loaded() {
  if (!spelling_scheduled_) {
    spelling_scheduled_ = true;
    spelling_ = glib::Source(g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer self) -> gboolean {
          auto* core = static_cast<AppCore*>(self);
          core->spelling_.reset();
          apply_spell_checking(core->network_session());
          return G_SOURCE_REMOVE;
        },
        this, nullptr));
  }
  if (spare_)
    spare_->page_loaded();
}

double AppCore::zoom_level() const {
  return zoom_ ? zoom_->level() : 1.0;
}

void AppCore::set_zoom_level(double level) {
  if (!zoom_)
    return;
  zoom_->set(level);
  for (WindowRecord* r : windows_.live()) {
    webkit_web_view_set_zoom_level(r->view.get(), level);
    if (r->overlays)
      r->overlays->zoom_level_changed(level);
  }
}

WindowRecord* AppCore::find(WebKitWebView* view) const {
  return windows_.find(view);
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
    for (WindowRecord* r : windows_.live())
      out.push_back(make_window_handle(self, r->label, r->id));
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
    self->timers_.start(delay, std::move(task));
  });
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
  WindowRecord* closed = core->windows_.find(window);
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

  if (!windows_.any_live()) {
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
    const std::size_t before = core->downloads_.size();
    delegate->response_did_become_download(*r->native, NavigationResponse{},
                                           make_download_handle(download));
    claimed = core->downloads_.size() > before;
  }
  // A download nobody claimed would be written wherever the engine likes: refuse it.
  if (!claimed)
    webkit_download_cancel(download);
}

void AppCore::claim_download(WindowRecord& record, WebKitDownload* download) {
  downloads_.claim(record.spec.on_download, download);
}

}  // namespace vellumo::shell::gtk
