#pragma once
// The backend's application state. Members marked "main thread" may only be touched there; the
// AppHandle members are safe from any thread (they hop to the main thread and wait).

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdint>
#include <map>
#include <memory>
#include <thread>

#include "shell/gtk/gobject_ptr.h"
#include "shell/platform.h"

namespace vellumo::shell::gtk {

struct WindowRecord;
struct DownloadRecord;

class AppCore final : public AppHandle, public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(ShellConfig config, AppBuilder builder);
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
  void exit(int status) override;

  // Main thread.
  Result<void> start();  // creates the GtkApplication; registers the asset scheme
  int run(RunEventHandler on_event);
  WindowRecord* find(const std::string& label) const;
  WindowRecord* find(const std::string& label, std::uint64_t id) const;
  WindowRecord* find(WebKitWebView* view) const;
  void window_destroyed(WindowRecord& record);
  void claim_download(WindowRecord& record, WebKitDownload* download);
  void download_ended(DownloadRecord* record);
  const ShellConfig& config() const { return config_; }
  void emit(const RunEvent& event);

 private:
  Result<std::shared_ptr<Window>> build_window_on_main(WindowSpec spec);
  static void on_activate(GApplication* app, gpointer self);
  static void on_download_started(WebKitNetworkSession* session, WebKitDownload* download,
                                  gpointer self);

  ShellConfig config_;
  AppBuilder builder_;
  std::thread::id main_thread_;
  GObjectPtr<GtkApplication> app_;
  std::vector<SignalConnection> signals_;
  RunEventHandler on_event_;
  std::map<std::string, std::unique_ptr<WindowRecord>> windows_;
  std::map<DownloadRecord*, std::unique_ptr<DownloadRecord>> downloads_;
  std::uint64_t next_window_id_ = 1;
  bool activated_ = false;
  int exit_status_ = 0;
};

}  // namespace vellumo::shell::gtk
