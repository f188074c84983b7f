// What more windows cost and share, built the way the client builds attachment windows (a web view
// of its own per window) against views built related to the first window's view. Runs the bare
// web view program (bare_webview --software, the client's drawing on this kind of machine) in each
// mode alternately, each run in a fresh private X display, D-Bus and HOME, against the demo
// service. Per run and mode it opens windows one at a time and, once each has loaded and the
// memory has settled (see settled_pss_mib), reads the PSS of the whole process tree and counts the
// web content processes. Every later window's page reports whether it sees the localStorage entry
// and the cookie that the first window's page set.
// At the end it SIGKILLs the newest web content process (then the next newest, while no window
// reports its process gone) and records which windows' web content processes ended with it.
//
//   windows_bench [--runs N] [--windows N]

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_service.h"
#include "figures.h"
#include "harness/deadline.h"
#include "harness/process_stats.h"
#include "harness/session.h"

#ifndef VELLUMO_BENCH_BARE
#error "VELLUMO_BENCH_BARE must name the bare web view program"
#endif
#ifndef VELLUMO_BENCH_PORT
#error "VELLUMO_BENCH_PORT must be the port of the demo service"
#endif

namespace vellumo::e2e {
namespace {

using bench::median;

using namespace std::chrono_literals;

// The first window (path /dashboard) stores an entry and a cookie; the windows opened later
// (/dashboard/attachments/K) report what they see of both with their load event.
constexpr const char* kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>bench</title></head>
<body style="margin:0;background:#f4f4f4"><p>window</p>
<script>
const w = location.pathname.split('/attachments/')[1] || '0';
if (w === '0') {
  localStorage.setItem('bench', 'first');
  document.cookie = 'bench=first; path=/';
}
addEventListener('load', () => fetch('/report?kind=loaded&w=' + w +
    '&storage=' + encodeURIComponent(localStorage.getItem('bench')) +
    '&cookie=' + encodeURIComponent(document.cookie)));
</script></body></html>)";

struct Run {
  std::vector<double> pss_mib;  // [k]: with k windows besides the first
  std::vector<std::size_t> web_processes;
  int windows_seeing_storage = 0;
  int windows_seeing_cookie = 0;
  int kills = 0;                  // web content processes killed until a window reported one gone
  std::vector<int> windows_down;  // windows whose web content process ended with that kill
};

// The query of window `window`'s load report among the requests from index `from` on.
std::optional<std::string> find_report(const demo::DemoService& service, std::size_t from,
                                       int window) {
  const std::string prefix = "kind=loaded&w=" + std::to_string(window) + "&";
  const auto requests = service.requests();
  for (std::size_t i = from; i < requests.size(); ++i) {
    if (requests[i].path == "/report" && requests[i].query.rfind(prefix, 0) == 0)
      return requests[i].query;
  }
  return std::nullopt;
}

// Start time in clock ticks since boot: field 22 of /proc/PID/stat, the 20th after the ')' that
// ends the command name.
unsigned long long start_time(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos)
    return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 0; i < 19 && fields >> field; ++i) {
  }
  unsigned long long ticks = 0;
  fields >> ticks;
  return ticks;
}

std::vector<int> windows_reported_down(const std::string& output) {
  std::vector<int> windows;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    int window = 0;
    if (std::sscanf(line.c_str(), "window %d: web process terminated", &window) == 1)
      windows.push_back(window);
  }
  return windows;
}

// The tree's PSS once it has settled: a web content process that serves several pages frees
// memory in bursts for some seconds after a load, so one reading at a fixed time varies by tens of
// MiB. Read every second from 2 s on until two readings agree within 1 MiB, for at most 12 s.
double settled_pss_mib(pid_t group) {
  std::this_thread::sleep_for(2s);
  double last = static_cast<double>(group_pss_kib(group)) / 1024;
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(1s);
    const double now = static_cast<double>(group_pss_kib(group)) / 1024;
    if (now - last < 1 && last - now < 1)
      return now;
    last = now;
  }
  return last;
}

std::optional<Run> run_once(demo::DemoService& service, const std::string& url, bool related,
                            int windows, int index) {
  SessionOptions options;
  options.name =
      std::string("windows-") + (related ? "related-" : "unrelated-") + std::to_string(index);
  auto session = Session::start(options);
  if (!session) {
    std::fprintf(stderr, "session: %s\n", session.error().message.c_str());
    return std::nullopt;
  }
  std::vector<std::string> argv = {VELLUMO_BENCH_BARE, "--software"};
  if (related)
    argv.push_back("--related");
  argv.push_back(url);
  const std::size_t requests_before = service.requests().size();
  auto process = (*session)->launch("bare", argv);
  if (!process) {
    std::fprintf(stderr, "launch: %s\n", process.error().message.c_str());
    return std::nullopt;
  }
  const pid_t pid = (*process)->pid();
  Run run;
  for (int k = 0; k <= windows; ++k) {
    if (k > 0)
      ::kill(pid, SIGUSR1);
    if (!poll_until([&] { return find_report(service, requests_before, k).has_value(); }, 60s,
                    10ms)) {
      std::fprintf(stderr, "window %d: no load event within 60 s\n", k);
      return std::nullopt;
    }
    const std::string report = *find_report(service, requests_before, k);
    if (k > 0) {
      run.windows_seeing_storage += report.find("&storage=first") != std::string::npos;
      run.windows_seeing_cookie += report.find("bench%3Dfirst") != std::string::npos;
    }
    run.pss_mib.push_back(settled_pss_mib(pid));
    run.web_processes.push_back(web_content_processes(pid).size());
  }

  std::vector<pid_t> processes = web_content_processes(pid);
  std::sort(processes.begin(), processes.end(),
            [](pid_t a, pid_t b) { return start_time(a) > start_time(b); });
  for (pid_t victim : processes) {
    ::kill(victim, SIGKILL);
    ++run.kills;
    if (poll_until([&] { return !windows_reported_down((*process)->stdout_text()).empty(); }, 5s))
      break;
  }
  // Other windows' reports of the same crash arrive within milliseconds; wait well past that.
  std::this_thread::sleep_for(2s);
  run.windows_down = windows_reported_down((*process)->stdout_text());
  return run;
}

std::string join(const std::vector<int>& values) {
  std::string out;
  for (int v : values) {
    if (!out.empty())
      out += ',';
    out += std::to_string(v);
  }
  return out.empty() ? "none" : out;
}

int bench(int runs, int windows) {
  demo::ServiceOptions options;
  options.port = VELLUMO_BENCH_PORT;
  auto service = demo::DemoService::start(options);
  if (!service) {
    std::fprintf(stderr, "demo service: %s\n", service.error().message.c_str());
    return 1;
  }
  (*service)->set_page_override("/dashboard", kPage);
  for (int k = 1; k <= windows; ++k)
    (*service)->set_page_override("/dashboard/attachments/" + std::to_string(k), kPage);
  const std::string url = (*service)->origin() + "/dashboard";

  std::vector<Run> by_mode[2];  // [0] a web view of its own per window, [1] related views
  for (int i = 0; i < runs; ++i) {
    // Alternate which mode goes first, so that neither always meets a warmer page cache.
    for (int m = 0; m < 2; ++m) {
      const bool related = (i + m) % 2 == 1;
      auto run = run_once(**service, url, related, windows, i);
      if (!run)
        return 1;
      std::printf("run %d %-9s tree PSS MiB by windows:", i + 1, related ? "related" : "unrelated");
      for (std::size_t k = 0; k < run->pss_mib.size(); ++k)
        std::printf(" %zu:%.0f(%zu)", k + 1, run->pss_mib[k], run->web_processes[k]);
      std::printf(
          "; storage seen %d/%d, cookie seen %d/%d; killed %d web process(es), windows "
          "down: %s\n",
          run->windows_seeing_storage, windows, run->windows_seeing_cookie, windows, run->kills,
          join(run->windows_down).c_str());
      std::fflush(stdout);
      by_mode[related].push_back(std::move(*run));
    }
  }

  std::printf("\nmedians of %d runs; windows = all windows open, (N) = web content processes\n",
              runs);
  std::printf(
      "windows | own web view: tree PSS, added per window | related: tree PSS, added per "
      "window\n");
  for (int k = 0; k <= windows; ++k) {
    std::printf("%7d |", k + 1);
    for (int related = 0; related < 2; ++related) {
      std::vector<double> pss, added;
      std::vector<double> processes;
      for (const Run& run : by_mode[related]) {
        pss.push_back(run.pss_mib[k]);
        added.push_back(k == 0 ? 0 : (run.pss_mib[k] - run.pss_mib[0]) / k);
        processes.push_back(static_cast<double>(run.web_processes[k]));
      }
      std::printf(" %6.0f MiB (%.0f), %5.1f MiB/window%s", median(pss), median(processes),
                  median(added), related ? "" : " |");
    }
    std::printf("\n");
  }
  return 0;
}

}  // namespace
}  // namespace vellumo::e2e

int main(int argc, char** argv) {
  int runs = 3;
  int windows = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--runs" || arg == "--windows") && i + 1 < argc) {
      const int value = std::atoi(argv[++i]);
      if (value < 1) {
        std::fprintf(stderr, "%s needs a number of at least 1\n", arg.c_str());
        return 2;
      }
      (arg == "--runs" ? runs : windows) = value;
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--windows N]\n", argv[0]);
      return 2;
    }
  }
  return vellumo::e2e::bench(runs, windows);
}
