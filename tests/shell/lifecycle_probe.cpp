// Drives the GTK shell through the ends of things and reports by exit status:
//   after-exit        a worker keeps asking the shell for the main thread while the event loop
//                     ends; every request must come back (exit 0), a stuck worker is exit 3.
//   destroyed-window  a window is destroyed and its label reused at once by the run-event handler;
//                     the engine's signals on the closed window's view must not reach the
//                     delegate installed on it (exit 0; 4 when they do, 5 when the reuse failed).
// Other failures exit 2; nothing happening within 20 s is exit 6.

#include "shell/gtk/support/toolkit.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "shell/gtk/app_core.h"
#include "shell/gtk/gtk_platform.h"
#include "shell/gtk/window/window_record.h"

namespace {

using namespace vellumo;
using namespace std::chrono_literals;

// Counts everything the engine tells the delegate it is installed as.
class CountingDelegate final : public shell::NavigationDelegate {
 public:
  int calls = 0;
  void decide_policy_for_action(shell::NativeWebView&, const shell::NavigationAction&,
                                shell::DecisionHandler decide) override {
    ++calls;
    decide(shell::Policy::Allow);
  }
  void decide_policy_for_response(shell::NativeWebView&, const shell::NavigationResponse&,
                                  shell::DecisionHandler decide) override {
    ++calls;
    decide(shell::Policy::Allow);
  }
  void did_commit(shell::NativeWebView&) override { ++calls; }
  void did_finish(shell::NativeWebView&) override { ++calls; }
  void response_did_become_download(shell::NativeWebView&, const shell::NavigationResponse&,
                                    std::shared_ptr<shell::DownloadHandle>) override {
    ++calls;
  }
  void web_content_process_did_terminate(shell::NativeWebView&) override { ++calls; }
};

shell::WindowSpec spec_for(const std::string& label) {
  shell::WindowSpec spec;
  spec.label = label;
  spec.title = "probe";
  return spec;
}

Result<std::unique_ptr<shell::App>> build_app(shell::AppBuilder builder) {
  shell::ShellConfig config;
  config.identifier = "de.vellumo.Vellumo.lifecycleprobe";
  config.product_name = "probe";
  return shell::gtk::make_gtk_platform()->build(std::move(builder), std::move(config));
}

// Runs on a worker: ends the loop, then keeps using the shell until it answers "ended".
int keep_asking(std::shared_ptr<shell::AppHandle> app) {
  app->exit(0);
  bool ended = false;
  for (int i = 0; i < 500 && !ended; ++i) {
    (void)app->windows();
    (void)app->get_window("w");
    ended = !app->run_on_main_and_wait([] {});
    std::this_thread::sleep_for(10ms);
  }
  if (!ended)
    return 2;
  // Once ended, nothing can be queued any more.
  return app->post([] {}) ? 2 : 0;
}

int after_exit() {
  auto worker_result = std::make_shared<std::promise<int>>();
  std::future<int> worker_done = worker_result->get_future();
  shell::AppBuilder builder;
  builder.setup = [worker_result](std::shared_ptr<shell::AppHandle> app) -> Result<void> {
    auto built = app->build_window(spec_for("w"));
    if (!built)
      return fail(built.error());
    std::weak_ptr<shell::AppHandle> weak = app;
    std::thread([weak, worker_result] {
      auto shell = weak.lock();
      worker_result->set_value(shell ? keep_asking(std::move(shell)) : 2);
    }).detach();
    return Ok{};
  };
  auto app = build_app(std::move(builder));
  if (!app)
    return 2;
  Result<int> ran = (*app)->run([](shell::AppHandle&, const shell::RunEvent&) {});
  if (!ran || *ran != 0)
    return 2;
  if (worker_done.wait_for(10s) != std::future_status::ready) {
    std::fprintf(stderr, "the worker is still waiting for the main thread\n");
    std::fflush(stderr);
    std::_Exit(3);
  }
  return worker_done.get();
}

int destroyed_window() {
  struct State {
    std::shared_ptr<shell::gtk::AppCore> core;
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::uint64_t old_id = 0;
    bool rebuilt = false;
    int status = 6;
  } st;
  shell::AppBuilder builder;
  builder.setup = [&st](std::shared_ptr<shell::AppHandle> app) -> Result<void> {
    st.core = std::dynamic_pointer_cast<shell::gtk::AppCore>(app);
    auto built = app->build_window(spec_for("w"));
    if (!built)
      return fail(built.error());
    shell::gtk::WindowRecord* r = st.core->find("w");
    st.old_id = r->id;
    r->native->set_navigation_delegate(st.delegate);
    auto view = glib::GObjectPtr<WebKitWebView>::ref(r->view.get());
    // Destroyed on the main thread, the call returns only after the destroy signal and the
    // run-event handler have run.
    if (!(*built)->destroy())
      return fail("destroy failed");
    const int before = st.delegate->calls;
    g_signal_emit_by_name(view.get(), "web-process-terminated", WEBKIT_WEB_PROCESS_CRASHED);
    shell::gtk::WindowRecord* now = st.core->find("w");
    if (!st.rebuilt || now == nullptr || now->id == st.old_id) {
      st.status = 5;
    } else {
      st.status = st.delegate->calls == before ? 0 : 4;
    }
    app->exit(st.status);
    return Ok{};
  };
  auto app = build_app(std::move(builder));
  if (!app)
    return 2;
  g_timeout_add_seconds(
      20,
      [](gpointer) -> gboolean {
        std::_Exit(6);
        return G_SOURCE_REMOVE;
      },
      nullptr);
  Result<int> ran = (*app)->run([&st](shell::AppHandle& handle, const shell::RunEvent& event) {
    if (event.kind == shell::RunEventKind::ExitRequested && !event.exit_code)
      event.prevent_exit();
    // The label is taken again while the closed window's destroy signal is still running.
    if (event.kind == shell::RunEventKind::WindowDestroyed && event.window_label == "w" &&
        !st.rebuilt) {
      auto again = handle.build_window(spec_for("w"));
      if (!again)
        std::fprintf(stderr, "rebuild: %s\n", again.error().message.c_str());
      st.rebuilt = static_cast<bool>(again);
    }
  });
  st.core.reset();
  return ran ? *ran : 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc == 2 ? argv[1] : "";
  if (mode == "after-exit")
    return after_exit();
  if (mode == "destroyed-window")
    return destroyed_window();
  std::fprintf(stderr, "usage: lifecycle_probe after-exit|destroyed-window\n");
  return 64;
}
