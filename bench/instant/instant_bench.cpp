// How soon things a person does show up, in the client against the engine's floor (a bare window
// with one WebKitWebView, bare_webview) and against Chromium's app mode as a browser's yardstick.
// Every round runs each program once, in an order that turns by one program per round, each run in
// a fresh private X display (with a window manager), D-Bus and HOME, against the demo service,
// whose scripted pages report their load events (/report?kind=...). Chromium gets a fresh profile
// per run. Times are from the action to the report's arrival at the service:
//
//   cold start     starting the process -> the dashboard loaded;
//   new window     `xdotool click` started on a button that calls window.open for an in-app page
//                  -> that page loaded in its new window;
//   warm relaunch  a second launch of the running program -> the dashboard loaded. The client keeps
//                  running without windows, so all its windows are closed first (the window
//                  manager's close request) and the launch hands over to it, which builds the main
//                  window again. Chromium ends with its last window, so its second `--app` launch
//                  comes while its windows are open and hands over to the running browser, which
//                  opens another app window. The bare window has no instance logic: skipped;
//   sign-out       the click on the dashboard's sign-out link (/logout answers with /login) -> the
//                  sign-in page loaded in the main window the client built again after it found
//                  itself signed out (client only);
//   memory         2 s after the dashboard loaded, summed over the whole process tree: anonymous
//                  memory and PSS; PSS only while no other engine or Chromium process runs on the
//                  machine (else "n/a");
//   navigation     in a run of its own: a page that moves itself on at its load event with
//                  location.href, one new history entry per move, 300 moves; the median time from
//                  one load to the next (taken in the page) over moves 5-15, 95-105 and 290-300,
//                  for the client, the bare window with the engine's navigation API on (as the
//                  client runs) and off, and Chromium.
//
//   instant_bench [--runs N] [--only SCENARIO] [--port N] [--no-sandbox]
//                 [--gtk4-client PATH] [--gtk3-client PATH] [--chromium PATH]
//
// SCENARIO (repeatable): cold, window, relaunch, signout, memory, navigation; all by default. The
// client of this build folder runs by default; the other backend's client comes from its build
// folder by path. The bare window draws as the client does where GL runs in software (--software).
// WebKit's web content processes run in the engine's sandbox unless --no-sandbox; Chromium, run as
// root, needs its own
// --no-sandbox. Without /usr/bin/chromium (or the --chromium program) Chromium is skipped.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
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
using std::chrono::milliseconds;

constexpr int kMoves = 300;
// Moves [from, to] around the history length `at`.
struct MoveSpan {
  int from, to, at;
};
constexpr MoveSpan kSpans[] = {{5, 15, 10}, {95, 105, 100}, {290, 300, 300}};

// Pointer positions in the windows' client areas. The page's targets are large, so that the
// program's own bars above the page (the client's menu bar, Chromium's title bar) do not matter.
constexpr int kOpenX = 300, kOpenY = 160;
constexpr int kSignOutX = 300, kSignOutY = 500;

constexpr const char* kDashboard = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>bench</title></head>
<body style="margin:0;background:#f4f4f4">
<button id="open" style="position:absolute;left:0;top:0;width:640px;height:320px">open</button>
<a href="/logout" style="position:absolute;left:0;top:380px;width:640px;height:260px;display:block;
   background:#ddd">sign out</a>
<script>
let next = 1;
document.getElementById('open').onclick = () => window.open('/dashboard/opened?n=' + next++);
addEventListener('load', () => fetch('/report?kind=dashboard'));
</script></body></html>)";

constexpr const char* kOpened = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>opened</title></head><body><p>opened</p>
<script>addEventListener('load', () => fetch('/report?kind=opened'));</script></body></html>)";

// Stands in for the service's sign-in form: the client's reset looks at the path alone.
constexpr const char* kSignIn = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>sign-in</title></head><body><p>sign in</p>
<script>addEventListener('load', () => fetch('/report?kind=signin'));</script></body></html>)";

// The dashboard of a navigation run: straight on to the first move.
constexpr const char* kMovesStart = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>moves</title></head><body><script>
addEventListener('load', () => setTimeout(() => { location.href = '/dashboard/moves?n=1'; }, 0));
</script></body></html>)";

// Each load appends its time to the tab's session storage; the last sends them all.
std::string moves_page() {
  return R"(<!doctype html>
<html><head><meta charset="utf-8"><title>moves</title></head><body><p id="n"></p><script>
const n = Number(new URLSearchParams(location.search).get('n'));
document.getElementById('n').textContent = n;
addEventListener('load', () => {
  const t = (sessionStorage.getItem('t') || '') +
      (performance.timeOrigin + performance.now()).toFixed(2) + ' ';
  sessionStorage.setItem('t', t);
  if (n < )" +
         std::to_string(kMoves) +
         R"() setTimeout(() => { location.href = '?n=' + (n + 1); }, 0);
  else fetch('/report?kind=moves', {method: 'POST', body: t});
});
</script></body></html>)";
}

// WebKitGTK's test-only switch; the session sets it for every program it launches.
constexpr const char* kSandboxOff = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

enum class Kind { Client, Bare, Chromium };

struct Program {
  Kind kind;
  std::string path;
  std::string name;
  // The engine library the program must map (clients and the bare window); empty for Chromium.
  std::string engine_library;
};

struct Setup {
  bool sandbox = true;
  std::set<std::string> scenarios;
  bool wants(const std::string& s) const { return scenarios.count(s) != 0; }
};

// Bounds a whole run: every wait takes the smaller of its own limit and what is left.
class RunDeadline {
 public:
  explicit RunDeadline(milliseconds total) : end_(Clock::now() + total) {}
  milliseconds left(milliseconds cap) const {
    const auto rest = std::chrono::duration_cast<milliseconds>(end_ - Clock::now());
    return std::clamp(rest, 0ms, cap);
  }

 private:
  Clock::time_point end_;
};

// The arrival of the `nth` report of `kind` recorded at or after index `from`, and the index after
// it; nothing at the deadline. Waits on the service's record rather than polling it: a copy of a
// long record on every poll would take processor time from the program being measured.
struct Arrival {
  Clock::time_point at;
  std::size_t next = 0;
};

std::optional<Arrival> wait_report(const demo::DemoService& service, std::size_t from,
                                   const std::string& method, const std::string& kind,
                                   milliseconds timeout, int nth = 1) {
  const auto deadline = Clock::now() + timeout;
  const std::string query = "kind=" + kind;
  std::size_t scan = from;
  int seen = 0;
  for (;;) {
    const auto rest = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (rest <= 0ms || !service.wait_for_request(method, "/report", rest, scan))
      return std::nullopt;
    const auto at = Clock::now();
    const auto requests = service.requests();
    for (std::size_t i = scan; i < requests.size(); ++i) {
      const auto& r = requests[i];
      if (r.method == method && r.path == "/report" && r.query == query && ++seen == nth)
        return Arrival{at, i + 1};
    }
    scan = requests.size();
  }
}

std::optional<std::string> report_body(const demo::DemoService& service, std::size_t index) {
  const auto requests = service.requests();
  if (index == 0 || index > requests.size())
    return std::nullopt;
  return requests[index - 1].body;
}

double seconds_since(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

// Visible windows whose _NET_WM_PID is `pid`.
std::vector<WindowId> windows_of(const Session& session, pid_t pid) {
  std::vector<WindowId> ids;
  auto result =
      session.run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, 10s);
  if (!result)
    return ids;
  std::istringstream in(result->out);
  for (WindowId id = 0; in >> id;)
    ids.push_back(id);
  return ids;
}

std::optional<WindowId> wait_window_of(const Session& session, pid_t pid, milliseconds timeout) {
  std::optional<WindowId> found;
  poll_until(
      [&] {
        const auto ids = windows_of(session, pid);
        if (!ids.empty())
          found = ids.front();
        return found.has_value();
      },
      timeout, 100ms);
  return found;
}

// Points at (x, y) of the window, then times only the click itself (and xdotool's start).
std::optional<Clock::time_point> click_at(const Session& session, WindowId window, int x, int y) {
  if (!activate_window(session, window))
    return std::nullopt;
  auto moved = session.run({"xdotool", "mousemove", "--window", std::to_string(window),
                            std::to_string(x), std::to_string(y)});
  if (!moved || !moved->status.exited_with(0))
    return std::nullopt;
  const auto start = Clock::now();
  auto clicked = session.run({"xdotool", "click", "1"});
  if (!clicked || !clicked->status.exited_with(0))
    return std::nullopt;
  return start;
}

std::vector<std::string> chromium_argv(const Program& program, const std::string& url,
                                       const std::filesystem::path& profile) {
  std::vector<std::string> argv = {program.path, "--app=" + url,
                                   "--user-data-dir=" + profile.string(), "--no-first-run",
                                   "--no-default-browser-check"};
  // Chromium refuses to start its sandbox as root.
  if (geteuid() == 0)
    argv.push_back("--no-sandbox");
  return argv;
}

std::vector<std::string> program_argv(const Program& program, const std::string& url,
                                      const Session& session, bool navigation_api) {
  switch (program.kind) {
    case Kind::Client:
      return {program.path};  // its origin is compiled in; arguments are ignored
    case Kind::Bare: {
      std::vector<std::string> argv = {program.path, "--software", "--new-windows"};
      if (navigation_api)
        argv.push_back("--navigation-api");
      argv.push_back(url);
      return argv;
    }
    case Kind::Chromium:
      return chromium_argv(program, url, session.root() / "chromium-profile");
  }
  return {};
}

// The figures of one program (or one way of running it) over all rounds.
struct Series {
  std::map<std::string, std::vector<double>> seconds;  // by scenario
  std::vector<double> anonymous_mib, pss_mib;
  int memory_rounds = 0;
  std::vector<double> per_move_ms[std::size(kSpans)];
};

// The run's process tree as last seen; the caller makes sure it is gone once the session ended.
using Leftovers = std::set<pid_t>;

// Takes the tree of `root` into `out` on the way out of a run, however it ends; declared after the
// session, so it looks before the session ends the program.
class TreeAtExit {
 public:
  TreeAtExit(pid_t root, Leftovers& out) : root_(root), out_(out) {}
  TreeAtExit(const TreeAtExit&) = delete;
  TreeAtExit& operator=(const TreeAtExit&) = delete;
  ~TreeAtExit() { out_ = process_tree(root_, scan_processes()); }

 private:
  pid_t root_;
  Leftovers& out_;
};

std::unique_ptr<Session> start_session(const std::string& name, const Setup& setup) {
  SessionOptions options;
  options.name = name;
  options.window_manager = true;
  if (setup.sandbox)
    options.extra_env.push_back(kSandboxOff);
  auto session = Session::start(options);
  if (!session) {
    std::fprintf(stderr, "session: %s\n", session.error().message.c_str());
    return nullptr;
  }
  return std::move(session).value();
}

bool maps_engine(pid_t pid, const Program& program) {
  if (program.engine_library.empty())
    return true;
  const std::string maps = read_file("/proc/" + std::to_string(pid) + "/maps");
  if (maps.find(program.engine_library) != std::string::npos)
    return true;
  std::fprintf(stderr, "%s (%s) does not map %s: not the toolkit it was given for\n",
               program.name.c_str(), program.path.c_str(), program.engine_library.c_str());
  return false;
}

// Whether the chosen scenarios give the program anything to measure in run_main.
bool has_main_work(const Program& program, const Setup& setup) {
  return setup.wants("cold") || setup.wants("memory") || setup.wants("window") ||
         (setup.wants("relaunch") && program.kind != Kind::Bare) ||
         (setup.wants("signout") && program.kind == Kind::Client);
}

// Cold start, memory, new window, warm relaunch and sign-out, in that order, in one session.
bool run_main(demo::DemoService& service, const Program& program, const Setup& setup, int round,
              Series& series, Leftovers& leftovers) {
  const RunDeadline deadline(240s);
  service.set_page_override("/dashboard", kDashboard);
  auto session = start_session("instant-" + std::to_string(round) + "-" + program.name, setup);
  if (!session)
    return false;
  const std::string url = service.origin() + "/dashboard";
  const auto argv = program_argv(program, url, *session, false);
  std::vector<std::string> parts;
  char text[160];

  std::size_t from = service.requests().size();
  const auto start = Clock::now();
  auto process = session->launch("first", argv);
  if (!process) {
    std::fprintf(stderr, "launch: %s\n", process.error().message.c_str());
    return false;
  }
  const pid_t pid = (*process)->pid();
  const TreeAtExit tree_at_exit(pid, leftovers);
  const auto loaded = wait_report(service, from, "GET", "dashboard", deadline.left(60s));
  if (!loaded) {
    std::fprintf(stderr, "%s: no dashboard load within 60 s; its standard error is in %s\n",
                 program.name.c_str(), (*process)->stderr_path().c_str());
    return false;
  }
  from = loaded->next;
  if (!maps_engine(pid, program))
    return false;
  if (setup.wants("cold")) {
    series.seconds["cold"].push_back(seconds_since(start, loaded->at));
    std::snprintf(text, sizeof text, "cold start %.3f s", series.seconds["cold"].back());
    parts.push_back(text);
  }
  auto main_window = wait_window_of(*session, pid, deadline.left(10s));
  if (!main_window) {
    std::fprintf(stderr, "%s: no window of process %d\n", program.name.c_str(),
                 static_cast<int>(pid));
    return false;
  }

  if (setup.wants("memory")) {
    std::this_thread::sleep_for(2s);
    if (gone_or_zombie(pid)) {
      std::fprintf(stderr, "%s ended after the load; its standard error is in %s\n",
                   program.name.c_str(), (*process)->stderr_path().c_str());
      return false;
    }
    const TreeMemory memory = tree_memory(pid);
    if (memory.anonymous_kib == 0 || memory.pss_kib == 0) {
      std::fprintf(stderr, "%s: no memory figures for the tree of %d\n", program.name.c_str(),
                   static_cast<int>(pid));
      return false;
    }
    ++series.memory_rounds;
    series.anonymous_mib.push_back(mib(memory.anonymous_kib));
    std::snprintf(text, sizeof text, "%zu processes: anonymous %.0f MiB, PSS ", memory.processes,
                  mib(memory.anonymous_kib));
    std::string part = text;
    if (memory.other_engine_processes == 0) {
      series.pss_mib.push_back(mib(memory.pss_kib));
      std::snprintf(text, sizeof text, "%.0f MiB", mib(memory.pss_kib));
    } else {
      std::snprintf(text, sizeof text, "n/a (%zu other engine processes)",
                    memory.other_engine_processes);
    }
    parts.push_back(part + text);
  }

  if (setup.wants("window")) {
    from = service.requests().size();
    const auto clicked = click_at(*session, *main_window, kOpenX, kOpenY);
    const auto opened =
        clicked ? wait_report(service, from, "GET", "opened", deadline.left(30s)) : std::nullopt;
    if (!opened) {
      std::fprintf(stderr, "%s: no new window loaded within 30 s of the click\n",
                   program.name.c_str());
      return false;
    }
    series.seconds["window"].push_back(seconds_since(*clicked, opened->at));
    std::snprintf(text, sizeof text, "new window %.3f s", series.seconds["window"].back());
    parts.push_back(text);
  }

  if (setup.wants("relaunch") && program.kind != Kind::Bare) {
    if (program.kind == Kind::Client) {
      for (WindowId w : windows_of(*session, pid))
        (void)close_window(*session, w);
      if (!poll_until([&] { return windows_of(*session, pid).empty(); }, deadline.left(10s))) {
        std::fprintf(stderr, "%s: windows still open 10 s after their close requests\n",
                     program.name.c_str());
        return false;
      }
      if (gone_or_zombie(pid)) {
        std::fprintf(stderr, "%s ended with its last window\n", program.name.c_str());
        return false;
      }
    }
    from = service.requests().size();
    const auto again = Clock::now();
    auto second = session->launch("second", argv);
    const auto reloaded =
        second ? wait_report(service, from, "GET", "dashboard", deadline.left(60s)) : std::nullopt;
    if (!reloaded) {
      std::fprintf(stderr, "%s: the second launch brought no dashboard within 60 s\n",
                   program.name.c_str());
      return false;
    }
    // Handed over, not a second program beside the first.
    const auto status = (*second)->wait_exit(deadline.left(10s));
    if (!status || !status->exited_with(0)) {
      std::fprintf(stderr, "%s: the second launch did not hand over and end (%s)\n",
                   program.name.c_str(), status ? describe(*status).c_str() : "still running");
      return false;
    }
    series.seconds["relaunch"].push_back(seconds_since(again, reloaded->at));
    std::snprintf(text, sizeof text, "warm relaunch %.3f s", series.seconds["relaunch"].back());
    parts.push_back(text);
    if (program.kind == Kind::Client) {
      main_window = wait_window_of(*session, pid, deadline.left(10s));
      if (!main_window) {
        std::fprintf(stderr, "%s: no window after the second launch\n", program.name.c_str());
        return false;
      }
    }
  }

  if (setup.wants("signout") && program.kind == Kind::Client) {
    from = service.requests().size();
    const auto clicked = click_at(*session, *main_window, kSignOutX, kSignOutY);
    // The first sign-in page loads in the signed-out window, the second in the one built again.
    const auto rebuilt =
        clicked ? wait_report(service, from, "GET", "signin", deadline.left(30s), 2) : std::nullopt;
    if (!rebuilt) {
      std::fprintf(stderr, "%s: no sign-in page in a rebuilt main window within 30 s\n",
                   program.name.c_str());
      return false;
    }
    series.seconds["signout"].push_back(seconds_since(*clicked, rebuilt->at));
    std::snprintf(text, sizeof text, "sign-out %.3f s", series.seconds["signout"].back());
    parts.push_back(text);
  }

  std::string line = "round " + std::to_string(round) + " " + program.name + ":";
  for (std::size_t i = 0; i < parts.size(); ++i)
    line += (i == 0 ? " " : ", ") + parts[i];
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return true;
}

// Load times taken in the page, in ms since the epoch; empty when the text is not a list of them.
std::vector<double> parse_times(const std::string& body) {
  std::vector<double> out;
  std::istringstream in(body);
  for (double t = 0; in >> t;)
    out.push_back(t);
  return in.eof() ? out : std::vector<double>{};
}

bool run_navigation(demo::DemoService& service, const Program& program, bool navigation_api,
                    const Setup& setup, int round, const std::string& name, Series& series,
                    Leftovers& leftovers) {
  const RunDeadline deadline(240s);
  service.set_page_override("/dashboard", kMovesStart);
  auto session = start_session("instant-" + std::to_string(round) + "-moves-" + name, setup);
  if (!session)
    return false;
  const std::size_t from = service.requests().size();
  auto process = session->launch(
      "moves", program_argv(program, service.origin() + "/dashboard", *session, navigation_api));
  if (!process) {
    std::fprintf(stderr, "launch: %s\n", process.error().message.c_str());
    return false;
  }
  const TreeAtExit tree_at_exit((*process)->pid(), leftovers);
  const auto done = wait_report(service, from, "POST", "moves", deadline.left(200s));
  const auto body = done ? report_body(service, done->next) : std::nullopt;
  const auto times = body ? parse_times(*body) : std::vector<double>{};
  if (static_cast<int>(times.size()) != kMoves) {
    std::fprintf(stderr, "%s: %s after the last move; its standard error is in %s\n", name.c_str(),
                 done ? "the wrong number of load times" : "no report within 200 s",
                 (*process)->stderr_path().c_str());
    return false;
  }
  if (!maps_engine((*process)->pid(), program))
    return false;
  std::string line = "round " + std::to_string(round) + " " + name + ": ms per move";
  char text[64];
  for (std::size_t s = 0; s < std::size(kSpans); ++s) {
    // times[k - 1] is the load of move k; move k took from the load before it.
    std::vector<double> gaps;
    for (int k = std::max(kSpans[s].from, 2); k <= kSpans[s].to; ++k)
      gaps.push_back(times[k - 1] - times[k - 2]);
    series.per_move_ms[s].push_back(median(gaps));
    std::snprintf(text, sizeof text, "%s at %d %.1f", s == 0 ? "" : ",", kSpans[s].at,
                  series.per_move_ms[s].back());
    line += text;
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return true;
}

// The session ended the tree; what has not gone yet would count as another engine's processes in
// the next run, so it goes by force.
void finish_off(const Leftovers& leftovers) {
  const auto all_gone = [&] {
    return std::all_of(leftovers.begin(), leftovers.end(),
                       [](pid_t pid) { return gone_or_zombie(pid); });
  };
  if (poll_until(all_gone, 10s))
    return;
  std::fprintf(stderr, "note: processes of the last run still there after 10 s, killed\n");
  for (pid_t pid : leftovers) {
    if (!gone_or_zombie(pid))
      ::kill(pid, SIGKILL);
  }
  poll_until(all_gone, 5s);
}

std::string time_cell(const Series& s, const std::string& scenario) {
  const auto it = s.seconds.find(scenario);
  if (it == s.seconds.end() || it->second.empty())
    return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", median(it->second));
  return text;
}

std::string pss_cell(const Series& s) {
  if (s.memory_rounds == 0)
    return "-";
  if (s.pss_mib.empty())
    return "n/a";
  char text[48];
  if (static_cast<int>(s.pss_mib.size()) == s.memory_rounds)
    std::snprintf(text, sizeof text, "%.0f MiB", median(s.pss_mib));
  else
    std::snprintf(text, sizeof text, "%.0f MiB (%zu of %d)", median(s.pss_mib), s.pss_mib.size(),
                  s.memory_rounds);
  return text;
}

std::optional<double> median_of(const Series& s, const std::string& scenario) {
  const auto it = s.seconds.find(scenario);
  if (it == s.seconds.end() || it->second.empty())
    return std::nullopt;
  return median(it->second);
}

void add_ratio(std::vector<std::string>& lines, const std::string& what, std::optional<double> a,
               std::optional<double> b) {
  if (!a || !b || std::isnan(*a) || std::isnan(*b))
    return;
  char text[160];
  std::snprintf(text, sizeof text, "  %-66s %6.2f x", what.c_str(), *a / *b);
  lines.push_back(text);
}

// A way to run a program for the navigation scenario.
struct NavigationWay {
  const Program* program;
  bool navigation_api;
  std::string name;
};

int bench(int runs, std::uint16_t port, const Setup& setup, const std::vector<Program>& programs,
          const std::vector<std::string>& notes) {
  demo::ServiceOptions options;
  options.port = port;
  auto service = demo::DemoService::start(options);
  if (!service) {
    std::fprintf(stderr, "demo service on port %u: %s\n", static_cast<unsigned>(port),
                 service.error().message.c_str());
    return 1;
  }
  (*service)->set_page_override("/dashboard/opened", kOpened);
  (*service)->set_page_override("/login", kSignIn);
  (*service)->set_page_override("/dashboard/moves", moves_page());

  std::vector<NavigationWay> ways;
  for (const auto& p : programs) {
    if (p.kind == Kind::Bare) {
      ways.push_back({&p, true, p.name + ", API on"});
      ways.push_back({&p, false, p.name + ", API off"});
    } else {
      ways.push_back({&p, false, p.name});
    }
  }
  const bool main_phase = std::any_of(programs.begin(), programs.end(),
                                      [&](const Program& p) { return has_main_work(p, setup); });
  std::map<std::string, Series> series;
  for (int i = 0; i < runs; ++i) {
    const int n = static_cast<int>(programs.size());
    for (int j = 0; main_phase && j < n; ++j) {
      const Program& program = programs[(i + j) % n];
      if (!has_main_work(program, setup))
        continue;
      Leftovers leftovers;
      const bool ok = run_main(**service, program, setup, i + 1, series[program.name], leftovers);
      finish_off(leftovers);
      if (!ok)
        return 1;
    }
    const int m = static_cast<int>(ways.size());
    for (int j = 0; setup.wants("navigation") && j < m; ++j) {
      const NavigationWay& way = ways[(i + j) % m];
      Leftovers leftovers;
      const bool ok = run_navigation(**service, *way.program, way.navigation_api, setup, i + 1,
                                     way.name, series[way.name], leftovers);
      finish_off(leftovers);
      if (!ok)
        return 1;
    }
  }

  if (main_phase) {
    std::printf(
        "\nmedians of %d rounds    cold start  new window  warm relaunch  sign-out  "
        "anonymous  PSS\n",
        runs);
    for (const auto& p : programs) {
      const Series& s = series[p.name];
      char anonymous[32] = "-";
      if (!s.anonymous_mib.empty())
        std::snprintf(anonymous, sizeof anonymous, "%.0f MiB", median(s.anonymous_mib));
      std::printf("%-22s %11s %11s %14s %9s %10s  %s\n", p.name.c_str(),
                  time_cell(s, "cold").c_str(), time_cell(s, "window").c_str(),
                  time_cell(s, "relaunch").c_str(), time_cell(s, "signout").c_str(), anonymous,
                  pss_cell(s).c_str());
    }
  }
  if (setup.wants("navigation")) {
    std::printf("\nmedians of %d rounds, ms per navigation at history length", runs);
    for (const auto& span : kSpans)
      std::printf("  %5d", span.at);
    std::printf("\n");
    for (const auto& way : ways) {
      std::printf("%-58s", way.name.c_str());
      for (std::size_t k = 0; k < std::size(kSpans); ++k)
        std::printf("  %5.1f", median(series[way.name].per_move_ms[k]));
      std::printf("\n");
    }
  }

  const Program* chromium = nullptr;
  const Program* bare = nullptr;
  for (const auto& p : programs) {
    if (p.kind == Kind::Chromium)
      chromium = &p;
    if (p.kind == Kind::Bare)
      bare = &p;
  }
  std::vector<std::string> ratios;
  for (const auto& p : programs) {
    if (p.kind != Kind::Client)
      continue;
    const Series& c = series[p.name];
    if (chromium != nullptr) {
      const Series& b = series[chromium->name];
      add_ratio(ratios, p.name + " new window / Chromium new window", median_of(c, "window"),
                median_of(b, "window"));
      add_ratio(ratios, p.name + " warm relaunch / Chromium cold start", median_of(c, "relaunch"),
                median_of(b, "cold"));
      add_ratio(ratios, p.name + " cold start / Chromium cold start", median_of(c, "cold"),
                median_of(b, "cold"));
    }
    if (bare != nullptr && setup.wants("navigation")) {
      const Series& b = series[bare->name + ", API on"];
      for (std::size_t k = 0; k < std::size(kSpans); ++k) {
        add_ratio(
            ratios,
            p.name + " navigation / " + bare->name + " API on, at " + std::to_string(kSpans[k].at),
            median(c.per_move_ms[k]), median(b.per_move_ms[k]));
      }
    }
  }
  if (!ratios.empty())
    std::printf("\nratios (below 1.00: the client is faster)\n");
  for (const auto& line : ratios)
    std::printf("%s\n", line.c_str());
  for (const auto& note : notes)
    std::printf("note: %s\n", note.c_str());
  return 0;
}

}  // namespace
}  // namespace vellumo::e2e

int main(int argc, char** argv) {
  using vellumo::e2e::Kind;
  using vellumo::e2e::Program;
  int runs = 5;
  int port = VELLUMO_BENCH_PORT;
  vellumo::e2e::Setup setup;
  const std::vector<std::string> all = {"cold",    "window", "relaunch",
                                        "signout", "memory", "navigation"};
  std::map<std::string, std::string> clients = {{"gtk4", ""}, {"gtk3", ""}};
  clients[VELLUMO_BENCH_TOOLKIT] = VELLUMO_BENCH_CLIENT;
  std::string chromium = "/usr/bin/chromium";
  const auto usage = [&] {
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--only cold|window|relaunch|signout|memory|navigation]\n"
                 "       [--port N] [--no-sandbox] [--gtk4-client PATH] [--gtk3-client PATH]\n"
                 "       [--chromium PATH]\n",
                 argv[0]);
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if ((arg == "--runs" || arg == "--port") && has_value) {
      const int value = std::atoi(argv[++i]);
      if (value < 1 || (arg == "--port" && value > 65535)) {
        std::fprintf(stderr, "%s needs a number\n", arg.c_str());
        return 2;
      }
      (arg == "--runs" ? runs : port) = value;
    } else if (arg == "--only" && has_value &&
               std::find(all.begin(), all.end(), argv[i + 1]) != all.end()) {
      setup.scenarios.insert(argv[++i]);
    } else if (arg == "--no-sandbox") {
      setup.sandbox = false;
    } else if ((arg == "--gtk4-client" || arg == "--gtk3-client") && has_value) {
      clients[arg.substr(2, 4)] = argv[++i];
    } else if (arg == "--chromium" && has_value) {
      chromium = argv[++i];
    } else {
      return usage();
    }
  }
  if (setup.scenarios.empty())
    setup.scenarios.insert(all.begin(), all.end());

  const std::map<std::string, std::pair<std::string, std::string>> toolkits = {
      {"gtk4", {"GTK 4", "libwebkitgtk-6.0.so"}}, {"gtk3", {"GTK 3", "libwebkit2gtk-4.1.so"}}};
  std::vector<Program> programs;
  for (const auto& [toolkit, path] : clients) {
    if (path.empty())
      continue;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      std::fprintf(stderr, "%s: no such program\n", path.c_str());
      return 2;
    }
    const auto& [label, library] = toolkits.at(toolkit);
    programs.push_back({Kind::Client, path, "client (" + label + ")", library});
  }
  const auto& [bare_label, bare_library] = toolkits.at(VELLUMO_BENCH_TOOLKIT);
  programs.push_back(
      {Kind::Bare, VELLUMO_BENCH_BARE, "bare window (" + bare_label + ")", bare_library});
  std::vector<std::string> notes;
  std::error_code ec;
  if (std::filesystem::is_regular_file(chromium, ec)) {
    programs.push_back({Kind::Chromium, chromium, "Chromium", ""});
    if (geteuid() == 0)
      notes.push_back("Chromium ran with --no-sandbox: it refuses its sandbox as root");
  } else {
    std::printf("note: Chromium skipped: %s is missing\n", chromium.c_str());
  }
  if (setup.wants("relaunch"))
    notes.push_back("warm relaunch: the bare window has no instance logic, skipped");
  if (setup.wants("signout"))
    notes.push_back("sign-out: the client only");
  return vellumo::e2e::bench(runs, static_cast<std::uint16_t>(port), setup, programs, notes);
}
