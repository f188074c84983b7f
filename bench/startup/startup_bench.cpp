// Start-up time and memory of the client against the engine's floor (a bare window with one
// WebKitWebView, bare_webview) for each toolkit backend the client builds with: GTK 4 +
// WebKitGTK 6.0 and GTK 3 + WebKitGTK 4.1. One build folder holds one backend, so the programs of
// the other come from its build folder by path. Every round runs each given program once, in an
// order that turns by one program per round so that none always meets the warmest page cache; every
// run is in a fresh private X display (with a window manager), D-Bus and HOME, against the demo
// service.
//
// Time: from starting the process to the page's load event reported to the service. Memory, 2 s
// after the load, summed over the whole process tree (the program, the engine's web content and
// network processes, its sandbox helpers): anonymous memory ("Anonymous:" of smaps_rollup), which
// does not depend on what else runs, and PSS, which divides the engine's shared library pages among
// every process on the machine that maps them and so only means something while no other engine
// process runs: a run that sees one (before or after reading) reports no PSS. The engine runs as in
// the product, its web content processes sandboxed (the session's test-only switch that turns the
// sandbox off is dropped); --no-sandbox keeps it off, for containers where the sandbox cannot
// start. Prints the medians and the client's ratios to the bare window of the same toolkit.
//
//   startup_bench [--runs N] [--attachments N] [--client-env NAME=VALUE]... [--port N]
//                 [--no-sandbox] [--bare-software] [--gtk4-client PATH --gtk4-bare PATH]
//                 [--gtk3-client PATH --gtk3-bare PATH]
//
// The programs of the toolkit this benchmark was built with default to those of its build folder
// (an empty PATH leaves one out); a backend with neither program is skipped, one with only one of
// them gets no ratio. Each program is checked to run on the toolkit and engine it was given for.
// Every client must be built for the service origin http://127.0.0.1:PORT (--port, by default the
// one of this build).
//
// --attachments N also opens N attachment windows in the client (by clicking a button of the page)
// and prints the client's tree memory with them. --client-env adds a variable to the clients'
// environment only (for instance VELLUMO_RENDERING=hardware, the engine's default drawing).
// --bare-software runs the bare windows with --software: the client's drawing where GL runs in
// software, as it does under Xvfb; without it they draw as the engine does by default.

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "demo_service.h"
#include "figures.h"
#include "harness/deadline.h"
#include "harness/process_stats.h"
#include "harness/session.h"
#include "harness/temp_dir.h"
#include "harness/x11_tools.h"

#ifndef VELLUMO_BENCH_CLIENT
#error "VELLUMO_BENCH_CLIENT must name the client executable"
#endif
#ifndef VELLUMO_BENCH_BARE
#error "VELLUMO_BENCH_BARE must name the bare web view program"
#endif
#ifndef VELLUMO_BENCH_TOOLKIT
#error "VELLUMO_BENCH_TOOLKIT must be the toolkit this build uses, \"gtk4\" or \"gtk3\""
#endif
#ifndef VELLUMO_BENCH_PORT
#error "VELLUMO_BENCH_PORT must be the port of the client's compiled-in service origin"
#endif

namespace vellumo::e2e {
namespace {

using bench::median;
using bench::mib;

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

// WebKitGTK's test-only switch; the session sets it for every program it launches.
constexpr const char* kSandboxOff = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

struct Backend {
  std::string name;  // "gtk4", "gtk3"
  std::string toolkit_label;
  // Libraries a program of this backend maps, and those of the other backend it must not map.
  std::vector<std::string> libraries;
  std::vector<std::string> foreign_libraries;
  std::string client;
  std::string bare;
};

struct EngineProcesses {
  std::size_t web = 0;
  std::size_t sandboxed_web = 0;  // inside bubblewrap (their parent is bwrap)
  std::size_t network = 0;
};

EngineProcesses engine_processes_in_tree(pid_t root) {
  const auto processes = scan_processes();
  EngineProcesses out;
  for (pid_t pid : process_tree(root, processes)) {
    const auto& info = processes.at(pid);
    if (info.comm.rfind("WebKitNetwork", 0) == 0)
      ++out.network;
    if (info.comm.rfind("WebKitWebProc", 0) != 0)
      continue;
    ++out.web;
    const auto parent = processes.find(info.ppid);
    if (parent != processes.end() && parent->second.comm == "bwrap")
      ++out.sandboxed_web;
  }
  return out;
}

// An error message if the program does not map the toolkit and engine of `backend`.
std::optional<std::string> wrong_toolkit(pid_t pid, const Backend& backend) {
  const std::string maps = read_file("/proc/" + std::to_string(pid) + "/maps");
  for (const auto& library : backend.foreign_libraries) {
    if (maps.find(library) != std::string::npos)
      return "it maps " + library + ", not a " + backend.name + " build";
  }
  for (const auto& library : backend.libraries) {
    if (maps.find(library) == std::string::npos)
      return "it does not map " + library + ", not a " + backend.name + " build";
  }
  return std::nullopt;
}

struct Run {
  double seconds = 0;
  TreeMemory memory;
  std::optional<TreeMemory> with_attachments;
  std::size_t web_processes = 0;
  std::size_t sandboxed_web_processes = 0;
  std::size_t web_processes_with_attachments = 0;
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

struct Setup {
  int attachments = 0;
  bool sandbox = true;
  bool bare_software = false;
  Environment client_env;
};

// `leftovers` receives the run's process tree as it was last seen, for the caller to wait on once
// the session has ended it.
std::optional<Run> run_once(demo::DemoService& service, const Backend& backend, bool bare,
                            const Setup& setup, int index, std::set<pid_t>& leftovers) {
  const std::string label = backend.name + (bare ? "-bare" : "-client");
  SessionOptions options;
  options.name = "bench-" + label + "-" + std::to_string(index);
  options.window_manager = true;
  if (setup.sandbox)
    options.extra_env.push_back(kSandboxOff);
  auto session = Session::start(options);
  if (!session) {
    std::fprintf(stderr, "session: %s\n", session.error().message.c_str());
    return std::nullopt;
  }
  const std::string url = service.origin() + "/dashboard";
  std::vector<std::string> argv = {bare ? backend.bare : backend.client};
  if (bare && setup.bare_software)
    argv.push_back("--software");
  if (bare)
    argv.push_back(url);
  const std::size_t from = service.requests().size();
  const auto start = Clock::now();
  auto process = (*session)->launch(label, argv, bare ? Environment{} : setup.client_env);
  if (!process) {
    std::fprintf(stderr, "launch: %s\n", process.error().message.c_str());
    return std::nullopt;
  }
  const pid_t pid = (*process)->pid();
  Run run;
  if (!poll_until([&] { return find_request(service, from, "/report", "kind=loaded").has_value(); },
                  60s, 5ms)) {
    std::fprintf(stderr, "%s (%s): no load event within 60 s%s; its standard error is in %s\n",
                 label.c_str(), argv[0].c_str(),
                 bare ? "" : " (is it built for the service on this port?)",
                 (*process)->stderr_path().c_str());
    return std::nullopt;
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (auto wrong = wrong_toolkit(pid, backend)) {
    std::fprintf(stderr, "%s (%s): %s\n", label.c_str(), argv[0].c_str(), wrong->c_str());
    return std::nullopt;
  }
  std::this_thread::sleep_for(2s);
  if (gone_or_zombie(pid)) {
    std::fprintf(stderr, "%s (%s) ended after the load; its standard error is in %s\n",
                 label.c_str(), argv[0].c_str(), (*process)->stderr_path().c_str());
    return std::nullopt;
  }
  run.memory = tree_memory(pid);
  if (run.memory.anonymous_kib == 0 || run.memory.pss_kib == 0) {
    std::fprintf(stderr, "%s: no memory figures in smaps_rollup of the tree of %d\n", label.c_str(),
                 static_cast<int>(pid));
    return std::nullopt;
  }
  const EngineProcesses engine = engine_processes_in_tree(pid);
  // The page has loaded, so the engine's processes run: if the tree misses them, so do its figures.
  if (engine.web == 0 || engine.network == 0) {
    std::fprintf(stderr,
                 "%s: the process tree of %d holds %zu web content and %zu network processes\n",
                 label.c_str(), static_cast<int>(pid), engine.web, engine.network);
    return std::nullopt;
  }
  run.web_processes = engine.web;
  run.sandboxed_web_processes = engine.sandboxed_web;

  if (!bare && setup.attachments > 0) {
    auto main = wait_for_window(**session, "Vellumo");
    if (!main) {
      std::fprintf(stderr, "no main window: %s\n", main.error().message.c_str());
      return std::nullopt;
    }
    for (int n = 1; n <= setup.attachments; ++n) {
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
    run.with_attachments = tree_memory(pid);
    run.web_processes_with_attachments = engine_processes_in_tree(pid).web;
  }
  leftovers = process_tree(pid, scan_processes());
  return run;
}

// The figures of one program over all rounds.
struct Series {
  std::vector<double> seconds, anonymous_mib, pss_mib, att_anonymous_mib, att_pss_mib;
  int rounds = 0;
  int unsandboxed_rounds = 0;  // rounds in which a web content process ran outside the sandbox
  int att_rounds = 0;

  void add(const Run& run) {
    ++rounds;
    seconds.push_back(run.seconds);
    anonymous_mib.push_back(mib(run.memory.anonymous_kib));
    if (run.memory.other_engine_processes == 0)
      pss_mib.push_back(mib(run.memory.pss_kib));
    if (run.sandboxed_web_processes < run.web_processes)
      ++unsandboxed_rounds;
    if (run.with_attachments) {
      ++att_rounds;
      att_anonymous_mib.push_back(mib(run.with_attachments->anonymous_kib));
      if (run.with_attachments->other_engine_processes == 0)
        att_pss_mib.push_back(mib(run.with_attachments->pss_kib));
    }
  }
};

// A median of PSS readings, which exist only for the rounds without other engine processes.
std::string pss_text(const std::vector<double>& values, int rounds) {
  if (values.empty())
    return "n/a (other engine processes running)";
  char text[64];
  if (static_cast<int>(values.size()) == rounds)
    std::snprintf(text, sizeof text, "%.0f MiB", median(values));
  else
    std::snprintf(text, sizeof text, "%.0f MiB (%zu of %d rounds)", median(values), values.size(),
                  rounds);
  return text;
}

std::string ratio_text(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.empty() || b.empty())
    return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f x", median(a) / median(b));
  return text;
}

void print_row(const std::string& name, const Series& s) {
  std::printf("%-22s %8.3f s   %7.0f MiB   %s\n", name.c_str(), median(s.seconds),
              median(s.anonymous_mib), pss_text(s.pss_mib, s.rounds).c_str());
}

void print_ratio(const std::string& name, const Series& a, const Series& b) {
  std::printf("%-22s %8.2f x   %9.2f x   %s\n", name.c_str(), median(a.seconds) / median(b.seconds),
              median(a.anonymous_mib) / median(b.anonymous_mib),
              ratio_text(a.pss_mib, b.pss_mib).c_str());
}

void print_run(int round, const std::string& label, const Run& run) {
  std::printf(
      "round %d %-12s start->loaded %.3f s, tree of %zu processes: anonymous %.0f MiB, PSS ", round,
      label.c_str(), run.seconds, run.memory.processes, mib(run.memory.anonymous_kib));
  if (run.memory.other_engine_processes == 0)
    std::printf("%.0f MiB", mib(run.memory.pss_kib));
  else
    std::printf("n/a (%zu other engine processes running)", run.memory.other_engine_processes);
  std::printf(", %zu of %zu web content processes sandboxed\n", run.sandboxed_web_processes,
              run.web_processes);
  if (run.with_attachments) {
    const TreeMemory& m = *run.with_attachments;
    std::printf("round %d %-12s with attachment windows: anonymous %.0f MiB, PSS ", round,
                label.c_str(), mib(m.anonymous_kib));
    if (m.other_engine_processes == 0)
      std::printf("%.0f MiB", mib(m.pss_kib));
    else
      std::printf("n/a (%zu other engine processes running)", m.other_engine_processes);
    std::printf(", %zu web content processes\n", run.web_processes_with_attachments);
  }
  std::fflush(stdout);
}

// One program to run: the bare window or the client of a backend.
struct Program {
  const Backend* backend = nullptr;
  bool bare = false;
  Series series;

  std::string name() const { return backend->name + (bare ? " bare window" : " client"); }
};

const Program* find_program(const std::vector<Program>& programs, const std::string& backend,
                            bool bare) {
  for (const auto& p : programs) {
    if (p.backend->name == backend && p.bare == bare)
      return &p;
  }
  return nullptr;
}

int bench(int runs, std::uint16_t port, const Setup& setup, const std::vector<Backend>& backends,
          const std::vector<std::string>& notes) {
  demo::ServiceOptions options;
  options.port = port;
  auto service = demo::DemoService::start(options);
  if (!service) {
    std::fprintf(stderr, "demo service on port %u: %s\n", static_cast<unsigned>(port),
                 service.error().message.c_str());
    return 1;
  }
  (*service)->set_page_override("/dashboard", kPage);

  std::vector<Program> programs;
  for (const auto& backend : backends) {
    for (bool bare : {true, false}) {
      if (!(bare ? backend.bare : backend.client).empty())
        programs.push_back(Program{&backend, bare, {}});
    }
  }
  const int n = static_cast<int>(programs.size());
  for (int i = 0; i < runs; ++i) {
    for (int j = 0; j < n; ++j) {
      Program& program = programs[(i + j) % n];
      std::set<pid_t> leftovers;
      auto run = run_once(**service, *program.backend, program.bare, setup, i, leftovers);
      if (!run)
        return 1;
      // The session ended the tree; what has not gone yet would count as another engine's
      // processes in the next run.
      if (!poll_until(
              [&] {
                return std::all_of(leftovers.begin(), leftovers.end(),
                                   [](pid_t pid) { return gone_or_zombie(pid); });
              },
              10s)) {
        std::fprintf(stderr, "note: processes of the last run still there after 10 s\n");
      }
      program.series.add(*run);
      print_run(i + 1, program.backend->name + (program.bare ? " bare" : " client"), *run);
    }
  }

  std::printf("\nmedians of %d rounds, tree after load   start->loaded   anonymous     PSS\n",
              runs);
  for (const auto& backend : backends) {
    const Program* bare = find_program(programs, backend.name, true);
    const Program* client = find_program(programs, backend.name, false);
    if (bare != nullptr)
      print_row(bare->name(), bare->series);
    if (client != nullptr)
      print_row(client->name(), client->series);
    if (bare != nullptr && client != nullptr)
      print_ratio(backend.name + " client / bare", client->series, bare->series);
  }
  if (backends.size() == 2) {
    for (bool bare : {true, false}) {
      const Program* a = find_program(programs, backends[1].name, bare);
      const Program* b = find_program(programs, backends[0].name, bare);
      if (a != nullptr && b != nullptr) {
        print_ratio(backends[1].name + " / " + backends[0].name + (bare ? " bare" : " client"),
                    a->series, b->series);
      }
    }
  }
  for (const auto& program : programs) {
    const Series& s = program.series;
    if (s.unsandboxed_rounds > 0) {
      std::printf("note: %s: web content outside the engine's sandbox in %d of %d rounds\n",
                  program.name().c_str(), s.unsandboxed_rounds, s.rounds);
    }
    if (s.att_rounds > 0) {
      const double am = median(s.att_anonymous_mib);
      std::printf(
          "%s with %d attachment windows: anonymous %.0f MiB (%.0f MiB per window), PSS %s\n",
          program.name().c_str(), setup.attachments, am,
          (am - median(s.anonymous_mib)) / setup.attachments,
          pss_text(s.att_pss_mib, s.att_rounds).c_str());
    }
  }
  for (const auto& note : notes)
    std::printf("note: %s\n", note.c_str());
  return 0;
}

}  // namespace
}  // namespace vellumo::e2e

int main(int argc, char** argv) {
  using vellumo::e2e::Backend;
  int runs = 5;
  int port = VELLUMO_BENCH_PORT;
  vellumo::e2e::Setup setup;
  std::vector<Backend> backends = {
      {"gtk4",
       "GTK 4 + WebKitGTK 6.0",
       {"libgtk-4.so", "libwebkitgtk-6.0.so"},
       {"libgtk-3.so", "libwebkit2gtk-4.1.so"},
       "",
       ""},
      {"gtk3",
       "GTK 3 + WebKitGTK 4.1",
       {"libgtk-3.so", "libwebkit2gtk-4.1.so"},
       {"libgtk-4.so", "libwebkitgtk-6.0.so"},
       "",
       ""},
  };
  for (auto& backend : backends) {
    if (backend.name == VELLUMO_BENCH_TOOLKIT) {
      backend.client = VELLUMO_BENCH_CLIENT;
      backend.bare = VELLUMO_BENCH_BARE;
    }
  }
  const auto usage = [&] {
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--attachments N] [--client-env NAME=VALUE]... [--port N]\n"
                 "       [--no-sandbox] [--bare-software] [--gtk4-client PATH --gtk4-bare PATH]\n"
                 "       [--gtk3-client PATH --gtk3-bare PATH]\n",
                 argv[0]);
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--client-env" && has_value &&
        std::string(argv[i + 1]).find('=') != std::string::npos) {
      setup.client_env.push_back(argv[++i]);
    } else if ((arg == "--runs" || arg == "--attachments" || arg == "--port") && has_value) {
      const int value = std::atoi(argv[++i]);
      if (value < 0 || (arg != "--attachments" && value < 1) ||
          (arg == "--port" && value > 65535)) {
        std::fprintf(stderr, "%s needs a number\n", arg.c_str());
        return 2;
      }
      (arg == "--runs" ? runs : arg == "--port" ? port : setup.attachments) = value;
    } else if (arg == "--no-sandbox") {
      setup.sandbox = false;
    } else if (arg == "--bare-software") {
      setup.bare_software = true;
    } else if (arg.rfind("--gtk", 0) == 0 && has_value) {
      bool known = false;
      for (auto& backend : backends) {
        if (arg == "--" + backend.name + "-client") {
          backend.client = argv[++i];
          known = true;
        } else if (arg == "--" + backend.name + "-bare") {
          backend.bare = argv[++i];
          known = true;
        }
      }
      if (!known)
        return usage();
    } else {
      return usage();
    }
  }

  std::vector<Backend> chosen;
  std::vector<std::string> notes;
  for (const auto& backend : backends) {
    const std::string what = backend.name + " (" + backend.toolkit_label + ")";
    if (backend.client.empty() && backend.bare.empty()) {
      notes.push_back(what + " skipped: no programs given (--" + backend.name + "-client PATH --" +
                      backend.name + "-bare PATH)");
      continue;
    }
    if (backend.client.empty() || backend.bare.empty()) {
      notes.push_back(what + ": only the " + (backend.bare.empty() ? "client" : "bare window") +
                      " given, no ratio of client to bare window");
    }
    for (const auto& path : {backend.client, backend.bare}) {
      std::error_code ec;
      if (!path.empty() && !std::filesystem::is_regular_file(path, ec)) {
        std::fprintf(stderr, "%s: no such program\n", path.c_str());
        return 2;
      }
    }
    chosen.push_back(backend);
  }
  if (chosen.empty()) {
    for (const auto& note : notes)
      std::fprintf(stderr, "%s\n", note.c_str());
    return 2;
  }
  return vellumo::e2e::bench(runs, static_cast<std::uint16_t>(port), setup, chosen, notes);
}
