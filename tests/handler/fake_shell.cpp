/*
 * Test doubles for the shell and the platform. FakePlatform::build runs the builder's menu
 * callback against a FakeMenuSystem, keeps the config and handlers, and returns a FakeApp whose
 * run calls setup and then pumps queued tasks. FakeShell holds windows by label, a call log, a set
 * of operation names to fail, posted tasks, timers and gates under one mutex; window contents such
 * as url, size and notice are guarded by a separate window-state mutex. Window and web-view
 * handles look their window up by label on each call and act only on the window they were made
 * for. Tests run queued work explicitly with pump() and fire_timers(), and can pause a worker at a
 * named checkpoint with a Gate.
 */
#include "fake_shell.h"

#include <algorithm>

#include "menu_kind_name.h"

namespace vellumo::testing {
namespace {

// Bound directly to one FakeWindow object rather than a label. Delegate changes are logged, and
// held report waits stay in the window until FakeShell::end_frame_report_wait replays them.
class FakeNative final : public shell::NativeWebView {
 public:
  FakeNative(std::shared_ptr<FakeShell> shell, std::shared_ptr<FakeWindow> w)
      : shell_(std::move(shell)), w_(std::move(w)) {}
  std::string label() const override { return w_->spec.label; }
  std::shared_ptr<shell::AppHandle> app() const override { return shell_; }
  std::shared_ptr<shell::NavigationDelegate> navigation_delegate() const override {
    return w_->current;
  }
  void set_navigation_delegate(std::shared_ptr<shell::NavigationDelegate> d) override {
    shell_->record("set_delegate " + w_->spec.label);
    w_->current = std::move(d);
  }
  bool await_frame_report(const shell::NavigationAction& action, std::chrono::milliseconds deadline,
                          shell::DecisionHandler decide) override {
    // With frame reports off, this reports that no wait was started and nothing is logged or held.
    if (!w_->frame_reports)
      return false;
    shell_->record("await_frame_report " + w_->spec.label + " " + action.url.value_or("<none>"));
    // The action, its deadline and its decision handler stay queued here; nothing decides until a
    // test calls end_frame_report_wait.
    w_->held.push_back({action, deadline, std::move(decide)});
    return true;
  }

 private:
  std::shared_ptr<FakeShell> shell_;
  std::shared_ptr<FakeWindow> w_;
};

class FakeWebView final : public shell::WebView {
 public:
  // This form binds to whichever window holds the label now. The other form takes the target from
  // a window handle, so a view from an old handle never reaches a replacement window.
  FakeWebView(std::shared_ptr<FakeShell> shell, std::string label)
      : shell_(std::move(shell)), label_(std::move(label)), target_(shell_->window(label_)) {}
  FakeWebView(std::shared_ptr<FakeShell> shell, std::string label, std::weak_ptr<FakeWindow> target)
      : shell_(std::move(shell)), label_(std::move(label)), target_(std::move(target)) {}
  std::string label() const override { return label_; }
  std::shared_ptr<shell::AppHandle> app() const override { return shell_; }
  Result<std::string> current_url() const override {
    // The checkpoint comes before the failure check, so a test gate can pause a call that is set
    // to fail.
    shell_->checkpoint("current_url " + label_);
    if (shell_->fails("current_url"))
      return fail("web view does not answer");
    auto w = live();
    if (!w)
      return fail("web view gone");
    std::lock_guard lock(shell_->window_state_mutex());
    return w->url;
  }
  Result<void> navigate(const std::string& url) override {
    shell_->record("navigate " + label_ + " " + url);
    if (shell_->fails("navigate"))
      return fail("navigation refused");
    auto w = live();
    if (!w)
      return fail("web view gone");
    std::lock_guard lock(shell_->window_state_mutex());
    w->url = url;
    return Ok{};
  }
  // Not logged: progress steps would bury the rest; a test reads FakeWindow::strip.
  Result<void> show_download_strip(shell::DownloadStrip strip) override {
    auto w = live();
    if (!w)
      return fail("web view gone");
    std::lock_guard lock(shell_->window_state_mutex());
    w->strip = std::move(strip);
    return Ok{};
  }
  Result<void> show_notice(shell::ViewNotice notice) override {
    shell_->record("notice " + label_ + " " + notice.message + " [" + notice.action_label + "]");
    auto w = live();
    if (!w)
      return fail("web view gone");
    std::lock_guard lock(shell_->window_state_mutex());
    w->notice = std::move(notice);
    return Ok{};
  }
  // The task does not run here: it is queued and runs on the next pump, looking the native view up
  // by label at that time. If the window is gone by then, the task is dropped while this call has
  // already returned Ok.
  Result<void> with_native(std::function<void(shell::NativeWebView&)> task) override {
    if (shell_->fails("with_native"))
      return fail("task not scheduled");
    auto shell = shell_;
    return shell_->post([shell, label = label_, task = std::move(task)] {
      if (auto n = shell->native(label))
        task(*n);
    });
  }

 private:
  // The window this handle was made for, while it is still the one under its label; a later
  // window with the same label is another window.
  std::shared_ptr<FakeWindow> live() const {
    auto w = shell_->window(label_);
    // If the original window was removed, lock() gives null, so even a new window under the same
    // label does not compare equal.
    return w && w == target_.lock() ? w : nullptr;
  }
  std::shared_ptr<FakeShell> shell_;
  std::string label_;
  std::weak_ptr<FakeWindow> target_;
};

class FakeWindowHandle final : public shell::Window {
 public:
  FakeWindowHandle(std::shared_ptr<FakeShell> shell, std::string label)
      : shell_(std::move(shell)), label_(std::move(label)), target_(shell_->window(label_)) {}
  std::string label() const override { return label_; }
  std::shared_ptr<shell::WebView> web_view() const override {
    return std::make_shared<FakeWebView>(shell_, label_, target_);
  }
  Result<void> unminimize() override {
    // All three changes go through request, which logs the operation even when it was refused.
    return request("unminimize", [](FakeWindow& w) { w.minimized = false; });
  }
  Result<void> show() override {
    return request("show", [](FakeWindow& w) { w.visible = true; });
  }
  Result<void> focus() override {
    return request("focus", [](FakeWindow&) {});
  }
  Result<shell::PhysicalSize> inner_size() const override {
    shell_->checkpoint("inner_size " + label_);
    if (shell_->fails("inner_size"))
      return fail("size unknown");
    auto w = live();
    if (!w)
      return fail("window gone");
    std::lock_guard lock(shell_->window_state_mutex());
    return w->size;
  }
  Result<shell::PhysicalPosition> outer_position() const override {
    shell_->checkpoint("outer_position " + label_);
    if (shell_->fails("outer_position"))
      return fail("position unknown");
    auto w = live();
    if (!w)
      return fail("window gone");
    std::lock_guard lock(shell_->window_state_mutex());
    return w->position;
  }
  Result<void> set_size(shell::PhysicalSize size) override {
    return request("set_size", [size](FakeWindow& w) { w.size = size; });
  }
  Result<void> set_position(shell::PhysicalPosition position) override {
    return request("set_position", [position](FakeWindow& w) { w.position = position; });
  }
  Result<void> destroy() override {
    shell_->record("destroy " + label_);
    shell_->checkpoint("destroy " + label_);
    // Failure can be set for every destroy or for one window, for example with the name "destroy
    // main" in failing.
    if (shell_->fails("destroy") || shell_->fails("destroy " + label_))
      return fail("destroy refused");
    // live() is null when this handle's window is gone or was replaced, and remove_window then
    // refuses, which ends as "window gone".
    if (!shell_->remove_window(label_, live()))
      return fail("window gone");
    return Ok{};
  }

 private:
  template <class F>
  Result<void> request(const std::string& op, F f) {
    shell_->checkpoint(op + " " + label_);
    auto w = live();
    Result<void> answer = Ok{};
    // An injected failure wins over the gone check, so a refused call reports "refused" even for a
    // vanished window.
    if (shell_->fails(op))
      answer = fail(op + " refused");
    else if (!w)
      answer = fail("window gone");
    else {
      std::lock_guard lock(shell_->window_state_mutex());
      f(*w);
    }
    // Recorded after the change, so that a test that saw the entry also sees the change.
    shell_->record(op + " " + label_);
    return answer;
  }
  // The window this handle was made for, while it is still the one under its label; a later
  // window with the same label is another window.
  std::shared_ptr<FakeWindow> live() const {
    auto w = shell_->window(label_);
    return w && w == target_.lock() ? w : nullptr;
  }
  std::shared_ptr<FakeShell> shell_;
  std::string label_;
  std::weak_ptr<FakeWindow> target_;
};

}  // namespace

// is_main_thread compares against the thread that built the shell, so a test must construct it on
// its own main thread.
FakeShell::FakeShell() : main_thread_(std::this_thread::get_id()) {}

std::vector<std::string> FakeShell::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void FakeShell::record(std::string entry) {
  std::lock_guard lock(mutex_);
  log_.push_back(std::move(entry));
}

// Matching is on the exact operation name, with no prefixes or patterns.
bool FakeShell::fails(const std::string& op) const {
  std::lock_guard lock(mutex_);
  return failing.count(op) != 0;
}

std::shared_ptr<FakeWindow> FakeShell::window(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::shared_ptr<FakeWindow> FakeShell::add_window(const std::string& label,
                                                  const std::string& url) {
  shell::WindowSpec spec;
  spec.label = label;
  spec.url = url;
  // Goes through build_window, so the call is logged, and the result is null when "build" is
  // failing or the label is already in use.
  return build_window(std::move(spec)) ? window(label) : nullptr;
}

std::shared_ptr<shell::NativeWebView> FakeShell::native(const std::string& label) {
  auto w = window(label);
  if (!w)
    return nullptr;
  // A new native view bound to the window currently under the label.
  return std::make_shared<FakeNative>(shared_from_this(), w);
}

void FakeShell::end_frame_report_wait(const std::string& label, policy::FrameReport report) {
  std::shared_ptr<FakeWindow> w = window(label);
  // With no held action or no current delegate this does nothing, and any held action stays queued
  // for a later call.
  if (!w || w->held.empty() || !w->current)
    return;
  // Held actions are replayed oldest first.
  FakeWindow::HeldAction held = std::move(w->held.front());
  w->held.erase(w->held.begin());
  held.action.frame_report = report;
  held.action.frame_report_awaited = true;
  w->current->decide_policy_for_action(*native(label), held.action, std::move(held.decide));
}

// Each task is taken under the lock but run without it, so tasks may post more work, and those
// tasks run in the same call until the queue is empty.
void FakeShell::pump() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (posted_.empty())
        return;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
  }
}

// Everything is moved out under the lock and destroyed only when the function returns, after the
// lock is released; posted tasks and timers are dropped without running.
void FakeShell::shutdown() {
  std::map<std::string, std::shared_ptr<FakeWindow>> windows;
  std::deque<std::function<void()>> posted;
  std::deque<std::function<void()>> timers;
  std::map<std::string, std::shared_ptr<Gate>> gates;
  std::function<void(const shell::RunEvent&)> handler;
  {
    std::lock_guard lock(mutex_);
    windows.swap(windows_);
    posted.swap(posted_);
    timers.swap(timers_);
    gates.swap(gates_);
    handler.swap(on_run_event);
  }
  for (auto& [call, gate] : gates)
    gate->release();
}

std::shared_ptr<Gate> FakeShell::hold(const std::string& call) {
  auto gate = std::make_shared<Gate>();
  std::lock_guard lock(mutex_);
  // There is one gate per call name, and holding the same name again replaces the earlier gate.
  gates_[call] = gate;
  return gate;
}

void FakeShell::checkpoint(const std::string& call) {
  std::shared_ptr<Gate> gate;
  {
    std::lock_guard lock(mutex_);
    auto it = gates_.find(call);
    if (it == gates_.end())
      return;
    gate = it->second;
    // The gate is erased before pass, so only the first call with that name stops. It waits
    // outside mutex_, so other shell calls can proceed meanwhile.
    gates_.erase(it);
  }
  gate->pass();
}

bool FakeShell::remove_window(const std::string& label, const std::shared_ptr<FakeWindow>& which) {
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    // Only the exact window object is removed, so a stale handle cannot remove a newer window that
    // took the same label.
    if (it == windows_.end() || !which || it->second != which)
      return false;
    windows_.erase(it);
    // The destroyed event is queued, not delivered, so on_run_event sees it on the next pump. The
    // handler is read when the task runs.
    posted_.push_back([self = shared_from_this(), label] {
      shell::RunEvent event;
      event.kind = shell::RunEventKind::WindowDestroyed;
      event.window_label = label;
      if (self->on_run_event)
        self->on_run_event(event);
    });
  }
  return true;
}

void FakeShell::close_by_user(const std::string& label) {
  record("user closes " + label);
  (void)remove_window(label, window(label));
}

bool FakeShell::press_notice(const std::string& label) {
  auto w = window(label);
  if (!w)
    return false;
  std::optional<shell::ViewNotice> notice;
  {
    std::lock_guard lock(window_state_mutex_);
    // The notice is taken out of the window, so a second press returns false until show_notice
    // stores another one.
    notice.swap(w->notice);
  }
  if (!notice)
    return false;
  if (notice->on_action)
    notice->on_action();
  return true;
}

void FakeShell::finish_load(const std::string& label, const std::string& url) {
  auto w = window(label);
  if (!w)
    return;
  {
    std::lock_guard lock(window_state_mutex_);
    w->url = url;
  }
  // The page-load callback runs outside the window-state lock, after the URL is set.
  if (w->spec.on_page_load)
    w->spec.on_page_load(shell::PageLoadEvent{shell::PageLoadPhase::Finished, url});
}

bool Gate::wait_arrived(std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  // Returns true once a worker has reached the checkpoint, and false if the deadline passes first.
  return changed_.wait_for(lock, deadline, [&] { return arrived_; });
}

void Gate::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

void Gate::pass() {
  std::unique_lock lock(mutex_);
  arrived_ = true;
  changed_.notify_all();
  // A test that never releases fails by its own deadline; the worker then goes on.
  changed_.wait_for(lock, std::chrono::seconds(10), [&] { return released_; });
}

Result<std::shared_ptr<shell::Window>> FakeShell::build_window(shell::WindowSpec spec) {
  // Logged before the failure check, so a refused build still shows in the log.
  record("build " + spec.label + " " + spec.url);
  if (fails("build"))
    return fail("window could not be built");
  auto w = std::make_shared<FakeWindow>();
  w->url = spec.url;
  w->size = shell::PhysicalSize{spec.inner_size.width, spec.inner_size.height};
  // A new window starts with its inner delegate as the current one, unless the test chose to leave
  // it without one.
  if (!drop_inner_delegates)
    w->current = w->inner;
  std::string label = spec.label;
  w->spec = std::move(spec);
  {
    std::lock_guard lock(mutex_);
    // The duplicate check comes after the window is made, so a label already in use still logs the
    // build and then returns an error.
    if (windows_.count(label) != 0)
      return fail("label in use");
    windows_[label] = w;
  }
  return std::shared_ptr<shell::Window>(
      std::make_shared<FakeWindowHandle>(shared_from_this(), label));
}

std::shared_ptr<shell::Window> FakeShell::get_window(const std::string& label) const {
  if (!window(label))
    return nullptr;
  // shared_from_this on a const object yields a pointer to const, and the handle needs a mutable
  // shell.
  auto self = std::const_pointer_cast<FakeShell>(shared_from_this());
  return std::make_shared<FakeWindowHandle>(self, label);
}

std::vector<std::shared_ptr<shell::Window>> FakeShell::windows() const {
  std::vector<std::string> labels;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [label, w] : windows_)
      labels.push_back(label);
  }
  std::vector<std::shared_ptr<shell::Window>> out;
  // The labels are copied under the lock and resolved without it, so a window removed in between
  // gives a null entry.
  for (const auto& l : labels)
    out.push_back(get_window(l));
  return out;
}

std::shared_ptr<shell::WebView> FakeShell::get_web_view(const std::string& label) const {
  if (!window(label))
    return nullptr;
  auto self = std::const_pointer_cast<FakeShell>(shared_from_this());
  return std::make_shared<FakeWebView>(self, label);
}

bool FakeShell::is_main_thread() const {
  return std::this_thread::get_id() == main_thread_;
}

Result<void> FakeShell::run_on_main_and_wait(std::function<void()> task) {
  // Inline on the main thread, like the real shell; tests drive workers with pump().
  if (is_main_thread()) {
    task();
    return Ok{};
  }
  return fail("the fake shell runs main-thread waits only on its main thread");
}

Result<void> FakeShell::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(task));
  return Ok{};
}

Result<void> FakeShell::open_with_default_handler(const std::string& url) {
  record("open " + url);
  std::lock_guard lock(mutex_);
  // The URL is kept even when failing "open" makes the call fail, so a test can see that an
  // attempt was made.
  opened_.push_back(url);
  if (failing.count("open") != 0)
    return fail("Operation not supported");
  return Ok{};
}

Result<void, shell::OpenFailure> FakeShell::open_path_with_default_handler(
    const std::string& path) {
  record("open path " + path);
  std::lock_guard lock(mutex_);
  opened_.push_back("path " + path);
  // "open path: no handler" is checked first and sets no_handler; plain "open path" gives a
  // failure with a message only.
  if (failing.count("open path: no handler") != 0)
    return fail(
        shell::OpenFailure{.no_handler = true, .message = "no program is registered for it"});
  if (failing.count("open path") != 0)
    return fail(shell::OpenFailure{.message = "the program ended with status 1"});
  return Ok{};
}

Result<void> FakeShell::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  // The delay is only logged; the task waits for fire_timers however long it is.
  record("post_after " + std::to_string(delay.count()) + "ms");
  std::lock_guard lock(mutex_);
  timers_.push_back(std::move(task));
  return Ok{};
}

void FakeShell::fire_timers() {
  std::deque<std::function<void()>> due;
  {
    std::lock_guard lock(mutex_);
    // The list is swapped out first, so timers posted by a running timer wait for the next call.
    due.swap(timers_);
  }
  for (auto& task : due)
    task();
}

std::vector<std::string> FakeShell::opened_urls() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

bool FakeShell::wait_for_opened(std::size_t count, std::chrono::milliseconds deadline) const {
  auto until = std::chrono::steady_clock::now() + deadline;
  // Polls every 2 ms without pumping, so it relies on other threads to open URLs, and checks once
  // more after the deadline.
  while (std::chrono::steady_clock::now() < until) {
    if (opened_urls().size() >= count)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return opened_urls().size() >= count;
}

bool FakeShell::wait_for_log(const std::string& entry, std::chrono::milliseconds deadline) {
  auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Pumps each round, so work posted on this thread can produce the entry. It checks at least
    // once even with a zero deadline.
    pump();
    auto entries = log();
    if (std::find(entries.begin(), entries.end(), entry) != entries.end())
      return true;
    if (std::chrono::steady_clock::now() >= until)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void FakeShell::exit(int status) {
  record("exit " + std::to_string(status));
  // Only records the status; nothing stops running.
  exit_status = status;
}

namespace {

class FakeApp final : public shell::App {
 public:
  FakeApp(FakePlatform& platform, shell::AppBuilder builder)
      : platform_(platform), builder_(std::move(builder)) {}
  std::shared_ptr<shell::AppHandle> handle() override { return platform_.shell; }
  // Like the real shell: a failed setup step ends the run with its error.
  Result<int> run(shell::RunEventHandler) override {
    // setup_result is set only when the builder has a setup step, and queued tasks run right after
    // it.
    if (builder_.setup)
      platform_.setup_result.emplace(builder_.setup(platform_.shell));
    platform_.shell->pump();
    if (platform_.setup_result && !*platform_.setup_result)
      return fail(platform_.setup_result->error());
    return 0;
  }

 private:
  FakePlatform& platform_;
  shell::AppBuilder builder_;
};

}  // namespace

Result<void> FakeMenuSystem::create(std::string what) {
  // With fail_at N, the first N creations succeed and every later one fails. With N = 4, the fifth
  // call fails with "creation 4 failed" and is kept in created with " (failed)".
  if (fail_at && created.size() >= *fail_at) {
    std::string message = "creation " + std::to_string(created.size()) + " failed";
    created.push_back(std::move(what) + " (failed)");
    return fail(message);
  }
  created.push_back(std::move(what));
  return Ok{};
}

Result<menu::MenuItem> FakeMenuSystem::command_item(const std::string& id, const std::string& label,
                                                    bool enabled,
                                                    const std::optional<std::string>& shortcut) {
  if (auto made = create("command " + id); !made)
    return fail(made.error());
  return menu::MenuItem{menu::ItemKind::Command, id, label, shortcut, enabled};
}

Result<menu::MenuItem> FakeMenuSystem::predefined_item(menu::ItemKind kind,
                                                       const std::optional<std::string>& label) {
  if (auto made = create("predefined " + std::string(menu::kind_name(kind))); !made)
    return fail(made.error());
  // Ids come from one counter shared by predefined items and submenus.
  return menu::MenuItem{kind, "predefined-" + std::to_string(next_id_++), label, std::nullopt,
                        true};
}

Result<menu::Submenu> FakeMenuSystem::submenu(const std::string& label, bool enabled,
                                              std::vector<menu::MenuItem> items) {
  if (auto made = create("submenu " + label); !made)
    return fail(made.error());
  return menu::Submenu{"submenu-" + std::to_string(next_id_++), label, enabled, std::move(items)};
}

Result<menu::MenuBar> FakeMenuSystem::menu_bar(std::vector<menu::Submenu> submenus) {
  if (auto made = create("bar"); !made)
    return fail(made.error());
  return menu::MenuBar{std::move(submenus)};
}

Result<std::unique_ptr<shell::App>> FakePlatform::build(shell::AppBuilder builder,
                                                        shell::ShellConfig cfg) {
  // Every call is counted, including ones that fail.
  ++builds;
  if (fail_build)
    return fail("menu could not be built");
  // A menu failure returns before the handlers and config are stored, so they stay unset.
  if (builder.menu) {
    auto bar = builder.menu(menus);
    if (!bar)
      return fail(bar.error());
    menu_bar = std::move(bar).value();
  }
  second_instance = builder.second_instance;
  on_menu_event = builder.on_menu_event;
  config = std::move(cfg);
  return std::unique_ptr<shell::App>(std::make_unique<FakeApp>(*this, std::move(builder)));
}

}  // namespace vellumo::testing
