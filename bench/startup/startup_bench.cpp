// Start-up time and memory of the client against the engine's floor (a bare GTK 4 window with one
// WebKitWebView), run alternately, each run in a fresh private X display (with a window manager),
// D-Bus and HOME, against the demo service. Time: from starting the process to the page's load
// event reported to the service. Memory: PSS of the whole process tree (UI, web content and network
// processes) 2 s after the load. Prints the medians and the client's ratios to the bare window.
//
//   startup_bench [--runs N] [--attachments N] [--client-env NAME=VALUE]...
//
// --attachments N also opens N attachment windows in the client (by clicking a button of the page)
// and prints the client's tree PSS with them. --client-env adds a variable to the client's
// environment only (for instance VELLUMO_RENDERING=hardware, the engine's default drawing).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo_service.h"
#include "harness/deadline.h"
#include "harness/process_stats.h"
#include "harness/session.h"
#include "harness/x11_tools.h"

#ifndef VELLUMO_BENCH_CLIENT
#error "VELLUMO_BENCH_CLIENT must name the client executable"
#endif
#ifndef VELLUMO_BENCH_BARE
#error "VELLUMO_BENCH_BARE must name the bare web view program"
#endif
#ifndef VELLUMO_BENCH_PORT
#error "VELLUMO_BENCH_PORT must be the port of the client's compiled-in service origin"
#endif

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

// A small page that reports its load event, with a button that opens attachment windows.
constexpr const char* kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>bench</title></head>
<body style="margin:0;background:#f4f4f4">
<button id="open" style="position:absolute;left:0;top:0;width:400px;height:200px">open</button>
<script>
let next = 1;
document.getElementById('open').onclick = () => window.open('/dashboard/attachments/' + next++);
addEventListener('load', () => fetch('/report?kind=loaded'));
</script></body></html>)";

struct Run {
  double seconds = 0;
  std::size_t pss_kib = 0;
  std::optional<std::size_t> pss_with_attachments_kib;
  std::size_t web_processes = 0;
};

std::optional<std::size_t> find_request(const demo::DemoService& service, std::size_t from,
                                        const std::string& path, const std::string& query) {
  auto requests = service.requests();
  for (std::size_t i = from; i < requests.size(); ++i) {
    if (requests[i].path == path && requests[i].query == query)
      return i;
  }
  return std::nullopt;
}

std::optional<Run> run_once(demo::DemoService& service, const std::string& program,
                            const std::vector<std::string>& argv, const Environment& env,
                            int attachments, int index) {
  SessionOptions options;
  options.name = "bench-" + program + "-" + std::to_string(index);
  options.window_manager = true;
  auto session = Session::start(options);
  if (!session) {
    std::fprintf(stderr, "session: %s\n", session.error().message.c_str());
    return std::nullopt;
  }
  const std::size_t from = service.requests().size();
  const auto start = Clock::now();
  auto process = (*session)->launch(program, argv, env);
  if (!process) {
    std::fprintf(stderr, "launch: %s\n", process.error().message.c_str());
    return std::nullopt;
  }
  Run run;
  if (!poll_until([&] { return find_request(service, from, "/report", "kind=loaded").has_value(); },
                  60s, 5ms)) {
    std::fprintf(stderr, "%s: no load event within 60 s\n", program.c_str());
    return std::nullopt;
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::this_thread::sleep_for(2s);
  run.pss_kib = group_pss_kib((*process)->pid());

  if (attachments > 0) {
    auto main = wait_for_window(**session, "Vellumo");
    if (!main) {
      std::fprintf(stderr, "no main window: %s\n", main.error().message.c_str());
      return std::nullopt;
    }
    for (int n = 1; n <= attachments; ++n) {
      const std::size_t before = service.requests().size();
      (void)activate_window(**session, *main);
      (void)click(**session, *main, 100, 100);
      const std::string path = "/dashboard/attachments/" + std::to_string(n);
      if (!poll_until([&] { return find_request(service, before, path, "").has_value(); }, 30s)) {
        std::fprintf(stderr, "attachment window %d did not load\n", n);
        return std::nullopt;
      }
    }
    std::this_thread::sleep_for(2s);
    run.pss_with_attachments_kib = group_pss_kib((*process)->pid());
    run.web_processes = web_content_processes((*process)->pid()).size();
  }
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int bench(int runs, int attachments, const Environment& client_env) {
  demo::ServiceOptions options;
  options.port = VELLUMO_BENCH_PORT;
  auto service = demo::DemoService::start(options);
  if (!service) {
    std::fprintf(stderr, "demo service: %s\n", service.error().message.c_str());
    return 1;
  }
  (*service)->set_page_override("/dashboard", kPage);
  const std::string url = (*service)->origin() + "/dashboard";

  std::vector<double> bare_s, bare_mib, client_s, client_mib, client_att_mib;
  for (int i = 0; i < runs; ++i) {
    // Alternate which one goes first, so that neither always meets a warmer page cache.
    for (int k = 0; k < 2; ++k) {
      const bool bare = (i + k) % 2 == 0;
      auto run =
          bare ? run_once(**service, "bare", {VELLUMO_BENCH_BARE, url}, {}, 0, i)
               : run_once(**service, "client", {VELLUMO_BENCH_CLIENT}, client_env, attachments, i);
      if (!run)
        return 1;
      (bare ? bare_s : client_s).push_back(run->seconds);
      (bare ? bare_mib : client_mib).push_back(static_cast<double>(run->pss_kib) / 1024);
      if (run->pss_with_attachments_kib) {
        client_att_mib.push_back(static_cast<double>(*run->pss_with_attachments_kib) / 1024);
        std::printf(
            "run %d client with %d attachment windows: tree PSS %.0f MiB, %zu web content "
            "processes\n",
            i + 1, attachments, static_cast<double>(*run->pss_with_attachments_kib) / 1024,
            run->web_processes);
      }
      std::printf("run %d %-6s start->loaded %.3f s, tree PSS %.0f MiB\n", i + 1,
                  bare ? "bare" : "client", run->seconds, static_cast<double>(run->pss_kib) / 1024);
    }
  }
  const double bt = median(bare_s), bm = median(bare_mib);
  const double ct = median(client_s), cm = median(client_mib);
  std::printf("\nmedians of %d runs        start->loaded   tree PSS\n", runs);
  std::printf("bare GTK 4 + WebKitWebView  %8.3f s   %6.0f MiB\n", bt, bm);
  std::printf("client                      %8.3f s   %6.0f MiB\n", ct, cm);
  std::printf("client / bare               %8.2f x   %6.2f x\n", ct / bt, cm / bm);
  if (!client_att_mib.empty()) {
    const double am = median(client_att_mib);
    std::printf("client with %d attachment windows: %.0f MiB tree PSS, %.0f MiB per window\n",
                attachments, am, (am - cm) / attachments);
  }
  return 0;
}

}  // namespace
}  // namespace vellumo::e2e

int main(int argc, char** argv) {
  int runs = 5;
  int attachments = 0;
  vellumo::e2e::Environment client_env;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--client-env" && i + 1 < argc &&
        std::string(argv[i + 1]).find('=') != std::string::npos) {
      client_env.push_back(argv[++i]);
    } else if ((arg == "--runs" || arg == "--attachments") && i + 1 < argc) {
      const int value = std::atoi(argv[++i]);
      if (value < 0 || (arg == "--runs" && value < 1)) {
        std::fprintf(stderr, "%s needs a number\n", arg.c_str());
        return 2;
      }
      (arg == "--runs" ? runs : attachments) = value;
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--attachments N] [--client-env NAME=VALUE]...\n",
                   argv[0]);
      return 2;
    }
  }
  return vellumo::e2e::bench(runs, attachments, client_env);
}
