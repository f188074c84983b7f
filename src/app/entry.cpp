#include "app/entry.h"

#include <pthread.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_menu.h"
#include "app/app_state.h"
#include "app/downloads.h"
#include "app/fatal.h"
#include "app/lifecycle.h"
#include "app/second_instance.h"
#include "core/config/generated_context.h"
#include "core/support/error_line.h"
#include "core/url/url.h"

namespace vellumo::app {
namespace {

constexpr std::size_t kContextStack = 8u * 1024u * 1024u;
// How long the ending program gives workers that are still running (a browser launch, say).
constexpr std::chrono::milliseconds kWorkerGrace{2000};

void error_line(const std::string& text) {
  write_error_line("Error: " + text);
}

// The generated configuration is built on a thread of its own with an 8 MiB stack; the entry waits
// for it and is the only code that ever waits for a thread.
Result<config::GeneratedContext> build_context_on_thread() {
  struct Job {
    std::optional<Result<config::GeneratedContext>> result;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        pthread_setname_np(pthread_self(), "generated-ctx");
        auto* job = static_cast<Job*>(p);
        // Running out of memory is the builder's only abnormal end; it must not escape the thread.
        try {
          job->result.emplace(config::build_generated_context());
        } catch (const std::exception& e) {
          job->result.emplace(fail(e.what()));
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0)
    fatal_stop("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

shell::ShellConfig shell_config_from(const config::GeneratedContext& context, bool mock_capture) {
  shell::ShellConfig out;
  out.identifier = context.identifier;
  out.product_name = context.product_name;
  out.version = context.version;
  out.get_asset = [table = context.assets](std::string_view key) {
    return config::get_asset(table, key);
  };
  out.asset_policy = [](std::string_view key) {
    return config::asset_csp_header(config::asset_csp_hashes(key));
  };
  out.default_window_icon.width = context.default_window_icon.width;
  out.default_window_icon.height = context.default_window_icon.height;
  out.default_window_icon.rgba.assign(context.default_window_icon.rgba.begin(),
                                      context.default_window_icon.rgba.end());
  out.mock_capture_devices = mock_capture;
  return out;
}

std::string debug_form(const Error& e) {
  std::string quoted;
  for (char c : e.message) {
    if (c == '"' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  return "Error { message: \"" + quoted + "\" }";
}

}  // namespace

int run_entry(const EntryOptions& options, shell::Platform& platform) {
  auto service = url::parse(options.service_url);
  if (!service) {
    error_line(std::string(url::describe(service.error())));
    return 1;
  }
  auto dashboard = url::join(*service, "/dashboard");
  if (!dashboard) {
    error_line(std::string(url::describe(dashboard.error())));
    return 1;
  }
  auto state = std::make_shared<AppState>(std::move(service.value()), std::move(dashboard.value()));

  shell::AppBuilder builder;
  builder.second_instance = [state](std::shared_ptr<shell::AppHandle> app,
                                    std::vector<std::string> args, std::string cwd) {
    handle_second_instance(state, std::move(app), std::move(args), std::move(cwd));
  };
  builder.setup = [state](std::shared_ptr<shell::AppHandle> app) { return setup_app(state, app); };
  builder.menu = [](shell::MenuSystem& menus) { return build_app_menu(menus); };
  builder.on_menu_event = [state](std::shared_ptr<shell::AppHandle> app,
                                  const shell::MenuEvent& event) {
    handle_menu_command(state, app, event);
  };

  auto context = build_context_on_thread();
  if (!context) {
    write_error_line("the generated application context failed during creation: " +
                     context.error().message);
    std::_Exit(101);
  }
  state->download_journal = download_journal_folder(read_home_sources(), context->identifier);

  auto app =
      platform.build(std::move(builder), shell_config_from(*context, options.mock_capture_devices));
  if (!app) {
    error_line(debug_form(app.error()));
    return 1;
  }
  // Weak: the shell owns this handler, and the handler's workers need a shared handle.
  std::weak_ptr<shell::AppHandle> handle = (*app)->handle();
  Result<int> ran = (*app)->run([state, handle](shell::AppHandle&, const shell::RunEvent& event) {
    if (std::shared_ptr<shell::AppHandle> shared = handle.lock())
      handle_run_event(state, shared, event);
  });
  // Workers still running hold shares of the shell; they end before the shell does, unless an
  // outside process keeps one past the grace period.
  (void)wait_for_workers(kWorkerGrace);
  app.value().reset();
  if (!ran) {
    write_error_line("Failed to setup app: " + ran.error().message);
    return 101;
  }
  return *ran;
}

}  // namespace vellumo::app
