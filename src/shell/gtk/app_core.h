#pragma once
// The backend's application state. Members marked "main thread" may only be touched there; the
// AppHandle members are safe from any thread (they hop to the main thread and wait). The last
// reference may be dropped on any thread: the object itself is always destroyed on the main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "glib_owners/owners.h"
#include "shell/gtk/downloads/download_registry.h"
#include "shell/gtk/process/main_thread_queue.h"
#include "shell/gtk/process/rendering.h"
#include "shell/gtk/process/signals.h"
#include "shell/gtk/process/timers.h"
#include "shell/gtk/support/toolkit.h"
#include "shell/gtk/window/window_registry.h"
#include "shell/platform.h"

namespace vellumo::shell::gtk {

struct WindowRecord;
struct InstalledMenuBar;
struct InstanceClaim;
class BusName;
class SpareView;
class ZoomLevel;

class AppCore final : public AppHandle, public std::enable_shared_from_this<AppCore> {
 public:
  // Main thread. Fails when the toolkit cannot start; nothing of the engine is set up then.
  // `args`: this launch's arguments, handed to the running instance if there is one.
  // `exit_on_signals`: the process's stop-signal handling, made before anything else.
  static Result<std::shared_ptr<AppCore>> create(ShellConfig config, AppBuilder builder,
                                                 std::vector<std::string> args,
                                                 std::shared_ptr<ExitOnSignals> exit_on_signals);
  ~AppCore() override;

  // AppHandle
  Result<std::shared_ptr<Window>> build_window(WindowSpec spec) override;
  std::shared_ptr<Window> get_window(const std::string& label) const override;
  std::vector<std::shared_ptr<Window>> windows() const override;
  std::shared_ptr<WebView> get_web_view(const std::string& label) const override;
  bool is_main_thread() const override;
  Result<void> run_on_main_and_wait(std::function<void()> task) override;
  Result<void> post(std::function<void()> task) override;
  Result<void> open_with_default_handler(const std::string& url) override;
  Result<void, OpenFailure> open_path_with_default_handler(const std::string& path) override;
  Result<void> post_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  void exit(int status) override;

  // Main thread.
  Result<int> run(RunEventHandler on_event);
  // The live (not destroyed) window with this label, or with this id.
  WindowRecord* find(const std::string& label) const;
  WindowRecord* find(std::uint64_t id) const;
  WindowRecord* find(WebKitWebView* view) const;
  // Takes a download the engine started in the record's window, for the window's hooks.
  void claim_download(WindowRecord& record, WebKitDownload* download);
  const ShellConfig& config() const { return config_; }
  const AppliedRendering& rendering() const { return rendering_; }
  // The application's own network session: every web view is made on it.
  EngineSession* network_session() const { return network_session_.get(); }
  void emit(const RunEvent& event);
  GtkApplication* application() const { return app_.get(); }
  // An activated command item of the menu, for the product's menu-event handler.
  void menu_command(const std::string& id);
  void show_about();
  // The installed menu bar, or null without a menu.
  const InstalledMenuBar* menu_bar() const { return menu_.get(); }
  // The page zoom of every window; a new level applies to all of them at once and is kept for
  // the next run.
  double zoom_level() const;
  void set_zoom_level(double level);
  // The live window whose toplevel is `window`.
  WindowRecord* find(GtkWindow* window) const;
  // The web view made ahead of the next window; null before the engine is set up.
  SpareView* spare_view() const { return spare_.get(); }
  // A window's page has finished loading: what the first page did not need is set up now, at low
  // priority, and the next window's view is made ahead.
  void page_loaded();

 private:
  AppCore(ShellConfig config, AppBuilder builder, std::shared_ptr<ExitOnSignals> exit_on_signals);
  // Initialises the toolkit, settles which instance runs, then sets up the engine's parts the
  // shell uses and the menu.
  Result<void> start(std::vector<std::string> args);
  Result<void> install_menu();
  // Claims the single instance of `display`: true when this launch ends at once (handed over, or
  // asked to stop while it waited), an error when a running instance does not answer.
  Result<bool> claim_instance(const std::string& display, const std::vector<std::string>& args);
  bool has_visible_windows() const;
  Result<std::shared_ptr<Window>> build_window_on_main(WindowSpec spec);
  static void on_window_removed(GtkApplication* app, GtkWindow* window, gpointer self);
  void window_destroyed(WindowRecord& record);
  static void on_activate(GApplication* app, gpointer self);
  static void on_download_started(EngineSession* session, WebKitDownload* download, gpointer self);

  ShellConfig config_;
  AppliedRendering rendering_;
  AppBuilder builder_;
  // Closed when the event loop has ended, before windows and the engine's parts go.
  MainThreadQueue tasks_;
  glib::GObjectPtr<GtkApplication> app_;
  glib::GObjectPtr<EngineSession> network_session_;
  std::shared_ptr<ExitOnSignals> exit_on_signals_;
  std::vector<glib::SignalConnection> signals_;
  RunEventHandler on_event_;
  WindowRegistry windows_;
  // Last of the three: its records go before the queue they release themselves through.
  Timers timers_;
  DownloadRegistry downloads_{tasks_};
  bool activated_ = false;
  int exit_status_ = 0;
  std::optional<Error> setup_error_;
  // This launch went to the instance already running, or was asked to stop while it waited for
  // one that did not answer: run() ends at once with status 0.
  bool ends_at_once_ = false;
  std::unique_ptr<InstanceClaim> instance_;
  std::unique_ptr<BusName> bus_name_;
  std::unique_ptr<InstalledMenuBar> menu_;
  glib::GObjectPtr<GtkWindow> about_;  // made on first use
  std::unique_ptr<ZoomLevel> zoom_;
  std::unique_ptr<SpareView> spare_;
  // Spell checking waits for the first page: its dictionaries take the main thread a while.
  bool spelling_scheduled_ = false;
  glib::Source spelling_;
};

}  // namespace vellumo::shell::gtk
