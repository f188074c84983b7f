#pragma once
// An in-memory shell that records every call, for deterministic tests of the product's handlers.
// The thread that creates the FakeShell is its main thread; posted tasks run when the test pumps.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/menu/menu_model.h"
#include "shell/app.h"
#include "shell/menu.h"
#include "shell/platform.h"

namespace vellumo::testing {

// The shell's own delegate as a test sees it: answers Allow and records what reached it.
class RecordingDelegate final : public shell::NavigationDelegate {
 public:
  std::vector<std::string> calls;
  void decide_policy_for_action(shell::NativeWebView&, const shell::NavigationAction& a,
                                shell::DecisionHandler decide) override {
    calls.push_back("action " + a.url.value_or("<none>"));
    decide(shell::Policy::Allow);
  }
  void decide_policy_for_response(shell::NativeWebView&, const shell::NavigationResponse& r,
                                  shell::DecisionHandler decide) override {
    calls.push_back("response " + r.url.value_or("<none>"));
    decide(shell::Policy::Allow);
  }
  void did_commit(shell::NativeWebView&) override { calls.push_back("commit"); }
  void did_finish(shell::NativeWebView&) override { calls.push_back("finish"); }
  void response_did_become_download(shell::NativeWebView&, const shell::NavigationResponse&,
                                    std::shared_ptr<shell::DownloadHandle>) override {
    calls.push_back("response download");
  }
};

// Holds a worker at a named call of the fake shell ("inner_size main", "destroy main", ...) until
// the test releases it; waits have deadlines so that a broken test fails instead of hanging.
class Gate {
 public:
  // Test thread: true once a worker waits at the gate.
  bool wait_arrived(std::chrono::milliseconds deadline);
  void release();
  // Worker thread.
  void pass();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool released_ = false;
};

struct FakeWindow {
  shell::WindowSpec spec;
  std::string url;
  // Physical pixels, at scale 1: the WindowSpec's inner size until set_size.
  shell::PhysicalSize size;
  shell::PhysicalPosition position;
  std::shared_ptr<RecordingDelegate> inner = std::make_shared<RecordingDelegate>();
  std::shared_ptr<shell::NavigationDelegate> current;
  bool minimized = false;
  bool visible = true;
  // The page reports its navigations to the shell: await_frame_report holds decisions here until
  // the test calls FakeShell::end_frame_report_wait.
  bool frame_reports = false;
  struct HeldAction {
    shell::NavigationAction action;
    std::chrono::milliseconds deadline;
    shell::DecisionHandler decide;
  };
  std::vector<HeldAction> held;
  // The notice over the web view, until its action is run through press_notice().
  std::optional<shell::ViewNotice> notice;
  // The strip of downloads as last shown.
  std::optional<shell::DownloadStrip> strip;
};

class FakeShell final : public shell::AppHandle, public std::enable_shared_from_this<FakeShell> {
 public:
  FakeShell();

  // Everything the product asked of the shell, in order ("build main about:blank",
  // "set_delegate main", "navigate main URL", "unminimize main", ...).
  std::vector<std::string> log() const;
  std::shared_ptr<FakeWindow> window(const std::string& label) const;
  // A window the product did not build, as a test's starting point (logged like any build).
  std::shared_ptr<FakeWindow> add_window(const std::string& label,
                                         const std::string& url = "about:blank");
  // Runs the posted tasks on the calling thread (the main thread).
  void pump();
  // Drops every window and pending task. Pending tasks may hold handles that hold the shell, so a
  // test's shell is only freed after this.
  void shutdown();

  // Failure injection: the matching calls fail. "build", "with_native", "navigate", "unminimize",
  // "show", "focus", "inner_size", "outer_position", "set_size", "set_position", "destroy",
  // "current_url".
  std::set<std::string> failing;
  // Delivered, through pump(), for every destroyed window, as the real shell reports one on the
  // main thread.
  std::function<void(const shell::RunEvent&)> on_run_event;

  // Holds the next call named `call` ("OP LABEL") at its start until the gate is released.
  std::shared_ptr<Gate> hold(const std::string& call);
  // The user closes the window: it goes away and its destruction is reported, as for destroy().
  void close_by_user(const std::string& label);
  // Main thread: the user presses the button of the notice over `label`'s web view, which goes;
  // false if none shows.
  bool press_notice(const std::string& label);
  // Main thread: the page of `label` finished loading `url`; the window shows it from now on.
  void finish_load(const std::string& label, const std::string& url);
  // Main thread: ends the oldest held decision of `label` with the page's report `report` (or,
  // with FrameReport::None, at its deadline), asking the window's delegate again as the real
  // shell does.
  void end_frame_report_wait(const std::string& label, policy::FrameReport report);
  // Where a call is held, if a test asked to; any thread.
  void checkpoint(const std::string& call);
  // Removes `which` if it is still the window under `label`, and reports its destruction; any
  // thread.
  bool remove_window(const std::string& label, const std::shared_ptr<FakeWindow>& which);
  bool drop_inner_delegates = false;  // windows are built without a shell delegate
  int exit_status = -1;

  Result<std::shared_ptr<shell::Window>> build_window(shell::WindowSpec spec) override;
  std::shared_ptr<shell::Window> get_window(const std::string& label) const override;
  std::vector<std::shared_ptr<shell::Window>> windows() const override;
  std::shared_ptr<shell::WebView> get_web_view(const std::string& label) const override;
  bool is_main_thread() const override;
  Result<void> run_on_main_and_wait(std::function<void()> task) override;
  Result<void> post(std::function<void()> task) override;
  Result<void> open_with_default_handler(const std::string& url) override;
  // Recorded among opened_urls() as "path PATH"; fails as without a handler when `failing` holds
  // "open path: no handler", as with a failing one when it holds "open path".
  Result<void, shell::OpenFailure> open_path_with_default_handler(const std::string& path) override;
  // Logged as "post_after Nms"; the task waits for fire_timers().
  Result<void> post_after(std::chrono::milliseconds delay, std::function<void()> task) override;
  // Main thread: runs every task of post_after that waits, as if their time had come.
  void fire_timers();
  void exit(int status) override;

  // What reached the default handler, in order (workers may call from any thread).
  std::vector<std::string> opened_urls() const;
  // Waits, with a deadline, until `count` URLs were opened; true if they were.
  bool wait_for_opened(std::size_t count, std::chrono::milliseconds deadline) const;
  // Waits, with a deadline, until a log entry equal to `entry` exists; pumping posted tasks.
  bool wait_for_log(const std::string& entry, std::chrono::milliseconds deadline);

  // Used by the fake handles. Workers change a window's state (minimized, URL) from their own
  // threads, several at once: under this lock.
  std::mutex& window_state_mutex() { return window_state_mutex_; }
  void record(std::string entry);
  bool fails(const std::string& op) const;
  std::shared_ptr<shell::NativeWebView> native(const std::string& label);

 private:
  std::thread::id main_thread_;
  mutable std::mutex mutex_;
  std::mutex window_state_mutex_;
  std::vector<std::string> log_;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
  std::deque<std::function<void()>> posted_;
  std::deque<std::function<void()>> timers_;
  std::vector<std::string> opened_;
  std::map<std::string, std::shared_ptr<Gate>> gates_;
};

// Owns a test's FakeShell and shuts it down at the end of the scope.
struct FakeShellScope {
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  FakeShellScope() = default;
  FakeShellScope(const FakeShellScope&) = delete;
  FakeShellScope& operator=(const FakeShellScope&) = delete;
  ~FakeShellScope() { shell->shutdown(); }
};

// A menu system that hands back what it was asked for, with ids of its own for predefined items
// ("predefined-N") and submenus ("submenu-N"), and records every creation in order: "command ID",
// "predefined KIND", "submenu LABEL", "bar". Main thread only.
class FakeMenuSystem final : public shell::MenuSystem {
 public:
  std::vector<std::string> created;
  // The creation at this position (from 0) fails with "creation N failed", and so does every
  // later one.
  std::optional<std::size_t> fail_at;

  Result<menu::MenuItem> command_item(const std::string& id, const std::string& label, bool enabled,
                                      const std::optional<std::string>& shortcut) override;
  Result<menu::MenuItem> predefined_item(menu::ItemKind kind,
                                         const std::optional<std::string>& label) override;
  Result<menu::Submenu> submenu(const std::string& label, bool enabled,
                                std::vector<menu::MenuItem> items) override;
  Result<menu::MenuBar> menu_bar(std::vector<menu::Submenu> submenus) override;

 private:
  Result<void> create(std::string what);
  std::size_t next_id_ = 1;
};

// A platform whose build either fails or hands out an app on a FakeShell; the build runs the menu
// builder on `menus` and fails with its error; run() calls the setup step and returns 0.
class FakePlatform final : public shell::Platform {
 public:
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  bool fail_build = false;
  int builds = 0;
  std::optional<shell::ShellConfig> config;
  std::optional<Result<void>> setup_result;
  FakeMenuSystem menus;
  std::optional<menu::MenuBar> menu_bar;
  // The handlers the product registered, for tests to call as the shell would.
  shell::SecondInstanceHandler second_instance;
  shell::MenuEventHandler on_menu_event;

  FakePlatform() = default;
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;
  ~FakePlatform() override { shell->shutdown(); }

  Result<std::unique_ptr<shell::App>> build(shell::AppBuilder builder,
                                            shell::ShellConfig config) override;
};

}  // namespace vellumo::testing
