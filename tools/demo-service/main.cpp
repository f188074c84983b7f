// vellumo-demo-service [--port N] [--quiet]: serves the demo service on loopback until SIGINT or
// SIGTERM.

#include <glib-unix.h>
#include <glib.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <string_view>

#include "demo_service.h"
#include "glib_owners/owners.h"

namespace {

// Used when no --port is given.
constexpr std::uint16_t kDefaultPort = 27110;

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  // The source stays attached, so a later signal would quit the loop again.
  return G_SOURCE_CONTINUE;
}

int usage() {
  std::fputs("usage: vellumo-demo-service [--port N] [--quiet]\n", stderr);
  return 2;
}

}  // namespace

// Each request is logged unless --quiet is given.
int main(int argc, char** argv) {
  vellumo::demo::ServiceOptions options;
  options.port = kDefaultPort;
  options.log_requests = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A trailing "--port" with no value falls through to usage.
    if (arg == "--port" && i + 1 < argc) {
      std::string_view value = argv[++i];
      unsigned port = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      // The whole value must be a number up to 65535: "80x" and "70000" both end in usage.
      if (ec != std::errc{} || end != value.data() + value.size() || port > 65535) {
        return usage();
      }
      options.port = static_cast<std::uint16_t>(port);
    } else if (arg == "--quiet") {
      options.log_requests = false;
    } else {
      return usage();
    }
  }

  // The signal sources go on the main thread's default context; the service has its own.
  vellumo::glib::MainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  auto on_int = vellumo::glib::Source::adopt(g_unix_signal_source_new(SIGINT));
  auto on_term = vellumo::glib::Source::adopt(g_unix_signal_source_new(SIGTERM));
  for (GSource* source : {on_int.get(), on_term.get()}) {
    g_source_set_callback(source, quit_loop, loop.get(), nullptr);
    g_source_attach(source, nullptr);
  }

  // Started after the signal sources are attached, so a signal arriving during startup still ends
  // the loop.
  auto service = vellumo::demo::DemoService::start(options);
  if (!service) {
    std::fprintf(stderr, "vellumo-demo-service: %s\n", service.error().message.c_str());
    return 1;
  }
  std::printf("Vellumo demo service on %s\n", (*service)->origin().c_str());
  std::fflush(stdout);
  g_main_loop_run(loop.get());
  // Leaving main destroys the service, which stops its loop and joins its thread before the signal
  // sources go.
  return 0;
}
