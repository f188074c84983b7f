// One running client per user and display, and the program's life without windows, observed from
// outside: exit statuses and times of later launches, the windows on the display, which one is
// active, the requests the service receives, the processes left behind.

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "harness/deadline.h"
#include "harness/gtest_support.h"
#include "harness/process_stats.h"
#include "window_state.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

const std::string kDashboardPath(demo::paths::kDashboard);
// Far above the half second a second launch takes here; a launch that starts a client of its own
// runs on and fails it.
constexpr auto kHandOverDeadline = 15s;

class InstanceTest : public ClientTest {
 protected:
  void configure_session(SessionOptions& options) override { options.window_manager = true; }

  // GLib then finds no session bus: the address names a socket that does not exist.
  Environment without_bus() const {
    return {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (session_->root() / "no-bus").string()};
  }

  Process* launch_again(const std::string& name, const std::vector<std::string>& extra_args,
                        const Environment& env = {}) {
    std::vector<std::string> argv = {VELLUMO_E2E_CLIENT};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    auto launched = session_->launch(name, argv, env);
    EXPECT_TRUE(launched) << launched.error().message;
    return launched ? *launched : nullptr;
  }

  bool main_window_is_active_and_normal(WindowId window) {
    auto minimized = is_minimized(*session_, window);
    return minimized && !*minimized && active_window(*session_) == window;
  }

  std::size_t windows_titled_vellumo() {
    auto windows = find_windows(*session_, "Vellumo");
    EXPECT_TRUE(windows) << windows.error().message;
    return windows ? windows->size() : 0;
  }
};

struct LaunchCase {
  std::string name;
  bool first_has_bus;
  bool second_has_bus;
};

void PrintTo(const LaunchCase& c, std::ostream* os) {
  *os << c.name;
}

class SecondLaunch : public InstanceTest, public ::testing::WithParamInterface<LaunchCase> {
 protected:
  void start_first() {
    if (GetParam().first_has_bus) {
      ASSERT_NO_FATAL_FAILURE(launch_client());
      return;
    }
    launched_at_ = Clock::now();
    client_ = launch_again("client", {}, without_bus());
    ASSERT_TRUE(client_);
    auto window = wait_for_window(*session_, "Vellumo", kFirstWindowTimeout);
    ASSERT_TRUE(window) << window.error().message;
    window_ = *window;
  }
};

// The running client's main window is minimized; the later launch carries a URL and an option.
// It ends with status 0 and opens nothing; the running client's main window comes back, in front
// and active, still on its page, and the URL goes nowhere.
TEST_P(SecondLaunch, EndsAtOnceAndFrontsTheRunningMainWindow) {
  ASSERT_NO_FATAL_FAILURE(start_first());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  ASSERT_TRUE(minimize(*session_, window_));
  ASSERT_TRUE(poll_until(
      [&] {
        auto minimized = is_minimized(*session_, window_);
        return minimized && *minimized;
      },
      10s));
  const std::size_t from = service_->requests().size();

  const auto exec_at = Clock::now();
  Process* second =
      launch_again("second", {"https://example.org/from-the-command-line", "--new-window"},
                   GetParam().second_has_bus ? Environment{} : without_bus());
  ASSERT_TRUE(second);
  auto status = second->wait_exit(kHandOverDeadline);
  const auto exited_after = Clock::now() - exec_at;
  ASSERT_TRUE(status) << "the second launch is still running";
  EXPECT_TRUE(status->exited_with(0)) << describe(*status);
  EXPECT_EQ(second->stderr_text(), "");
  EXPECT_TRUE(poll_until([&] { return main_window_is_active_and_normal(window_); }, 10s))
      << "the running client's main window did not come to the front";
  const auto active_after = Clock::now() - exec_at;

  EXPECT_EQ(windows_titled_vellumo(), 1u);
  EXPECT_TRUE(client_->running());
  EXPECT_TRUE(session_->browser().calls_during(1s).empty());
  // Fronted, not reloaded: the service was asked for nothing.
  for (std::size_t i = from; i < service_->requests().size(); ++i)
    EXPECT_NE(service_->requests()[i].path, kDashboardPath);

  const auto exit_ms = duration_cast<milliseconds>(exited_after).count();
  const auto active_ms = duration_cast<milliseconds>(active_after).count();
  RecordProperty("second_launch_exit_ms", std::to_string(exit_ms));
  RecordProperty("second_launch_main_window_active_ms", std::to_string(active_ms));
  std::cout << GetParam().name << ": second launch ended after " << exit_ms
            << " ms; main window active after " << active_ms << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Buses, SecondLaunch,
                         ::testing::Values(LaunchCase{"both_on_the_bus", true, true},
                                           LaunchCase{"second_without_bus", true, false},
                                           LaunchCase{"neither_on_a_bus", false, false}),
                         [](const auto& info) { return info.param.name; });

// A launch whose DISPLAY names the running client's display another way (its screen, the local
// socket's host) is the same display: it hands over instead of starting a second client there.
TEST_F(InstanceTest, ALaunchNamingTheDisplayAnotherWayHandsOver) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  const std::string display = session_->display();
  for (const std::string& other : {display + ".0", "unix" + display + ".0"}) {
    Process* second = launch_again("second-" + other, {}, {"DISPLAY=" + other});
    ASSERT_TRUE(second);
    auto status = second->wait_exit(kHandOverDeadline);
    ASSERT_TRUE(status) << "the launch on " << other << " is still running: a second client";
    EXPECT_TRUE(status->exited_with(0)) << other << ": " << describe(*status);
    EXPECT_EQ(second->stderr_text(), "") << other;
  }
  EXPECT_EQ(windows_titled_vellumo(), 1u);
  EXPECT_TRUE(client_->running());
}

struct CrowdCase {
  std::string name;
  bool bus;
};

void PrintTo(const CrowdCase& c, std::ostream* os) {
  *os << c.name;
}

class TenLaunches : public InstanceTest, public ::testing::WithParamInterface<CrowdCase> {};

// Ten launches at the same moment with no client running: one becomes the client, the nine others
// hand over to it and end with status 0.
TEST_P(TenLaunches, AtOnceLeaveOneClient) {
  std::vector<Process*> launches;
  for (int i = 0; i < 10; ++i) {
    launches.push_back(launch_again("launch-" + std::to_string(i), {},
                                    GetParam().bus ? Environment{} : without_bus()));
    ASSERT_TRUE(launches.back());
  }
  auto window = wait_for_window(*session_, "Vellumo", kFirstWindowTimeout);
  ASSERT_TRUE(window) << window.error().message;
  window_ = *window;

  std::vector<Process*> running;
  poll_until(
      [&] {
        running.clear();
        for (Process* p : launches) {
          if (p->running())
            running.push_back(p);
        }
        return running.size() <= 1;
      },
      kHandOverDeadline, 100ms);
  ASSERT_EQ(running.size(), 1u) << "clients still running";
  client_ = running.front();
  for (Process* p : launches) {
    if (p == client_)
      continue;
    auto status = p->wait_exit(0ms);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited_with(0)) << p->name() << ": " << describe(*status);
  }
  EXPECT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  EXPECT_EQ(windows_titled_vellumo(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Buses, TenLaunches,
                         ::testing::Values(CrowdCase{"on_the_bus", true},
                                           CrowdCase{"without_bus", false}),
                         [](const auto& info) { return info.param.name; });

// With every window closed the program keeps running; a later launch, or the desktop activating
// the running application, brings a new main window on the dashboard; Ctrl+Q then ends the
// program with status 0 and takes its web processes with it.
TEST_F(InstanceTest, ClosingEveryWindowKeepsTheProgramUntilCtrlQ) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  ASSERT_TRUE(close_window(*session_, window_));
  ASSERT_TRUE(wait_for_no_window(*session_, "Vellumo"));
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(client_->running()) << "the program ended with its last window";

  std::size_t from = service_->requests().size();
  Process* again = launch_again("again", {});
  ASSERT_TRUE(again);
  auto status = again->wait_exit(kHandOverDeadline);
  ASSERT_TRUE(status && status->exited_with(0));
  auto window = wait_for_window(*session_, "Vellumo");
  ASSERT_TRUE(window) << window.error().message;
  window_ = *window;
  EXPECT_TRUE(service_->wait_for_request("GET", kDashboardPath, kPageTimeout, from));
  EXPECT_TRUE(wait_for_page(demo::colours::kDashboard, "after-launch"));

  // The desktop asks the running application to show itself (a launcher of a D-Bus activatable
  // application does this instead of starting it again).
  ASSERT_TRUE(close_window(*session_, window_));
  ASSERT_TRUE(wait_for_no_window(*session_, "Vellumo"));
  from = service_->requests().size();
  const std::string name = application_id();
  std::string object_path = "/" + name;
  std::replace(object_path.begin(), object_path.end(), '.', '/');
  auto activated =
      session_->run({"gdbus", "call", "--session", "--dest", name, "--object-path", object_path,
                     "--method", "org.freedesktop.Application.Activate", "{}"});
  ASSERT_TRUE(activated && activated->status.exited_with(0))
      << (activated ? activated->err : activated.error().message);
  window = wait_for_window(*session_, "Vellumo");
  ASSERT_TRUE(window) << window.error().message;
  window_ = *window;
  EXPECT_TRUE(service_->wait_for_request("GET", kDashboardPath, kPageTimeout, from));
  EXPECT_TRUE(wait_for_page(demo::colours::kDashboard, "after-activate"));

  ASSERT_TRUE(press_keys(*session_, window_, {"ctrl+q"}));
  auto ended = client_->wait_exit(20s);
  ASSERT_TRUE(ended) << "Ctrl+Q did not end the program";
  EXPECT_TRUE(ended->exited_with(0)) << describe(*ended);
  EXPECT_TRUE(poll_until([&] { return processes_in_group(client_->pid()).empty(); }, 10s))
      << processes_in_group(client_->pid()).size() << " processes of the client are left";
}

// Resumes a stopped process when the test ends, however it ends.
class Stopped {
 public:
  explicit Stopped(pid_t pid) : pid_(pid), stopped_(::kill(pid, SIGSTOP) == 0) {}
  ~Stopped() { resume(); }
  Stopped(const Stopped&) = delete;
  Stopped& operator=(const Stopped&) = delete;
  bool stopped() const { return stopped_; }
  void resume() {
    if (std::exchange(stopped_, false))
      ::kill(pid_, SIGCONT);
  }

 private:
  pid_t pid_;
  bool stopped_;
};

// A running client that answers nothing (here: stopped, as a client hung in the engine would be)
// still holds its data folders: a later launch gives up on it at its deadline and ends with one
// error line and status 1, with or without a bus to find the first, instead of starting a second
// client on the same cookie store and download records. Once the first runs again, launches
// reach it as before.
TEST_P(SecondLaunch, IsRefusedWhileTheRunningClientDoesNotAnswer) {
  ASSERT_NO_FATAL_FAILURE(start_first());
  Stopped stopped(client_->pid());
  ASSERT_TRUE(stopped.stopped());
  const auto exec_at = Clock::now();
  Process* second =
      launch_again("second", {}, GetParam().second_has_bus ? Environment{} : without_bus());
  ASSERT_TRUE(second);
  auto status = second->wait_exit(kHandOverDeadline);
  const auto after = duration_cast<milliseconds>(Clock::now() - exec_at).count();
  ASSERT_TRUE(status) << "the second launch still runs after " << after << " ms";
  EXPECT_TRUE(status->exited_with(1)) << describe(*status);
  const std::string err = second->stderr_text();
  EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(windows_titled_vellumo(), 1u);
  std::cout << GetParam().name << ": the second launch was refused after " << after << " ms\n";

  stopped.resume();
  Process* third =
      launch_again("third", {}, GetParam().second_has_bus ? Environment{} : without_bus());
  ASSERT_TRUE(third);
  auto handed = third->wait_exit(kHandOverDeadline);
  ASSERT_TRUE(handed) << "the launch after the first resumed still runs";
  EXPECT_TRUE(handed->exited_with(0)) << describe(*handed);
  EXPECT_EQ(windows_titled_vellumo(), 1u);
}

// Connections to the meeting point that a program of the user holds open, as many as the running
// client keeps, sending nothing; whichever the client closes is opened again at once.
class SilentCrowd {
 public:
  SilentCrowd(std::filesystem::path socket, std::size_t size) : socket_(std::move(socket)) {
    for (std::size_t i = 0; i < size; ++i)
      fds_.push_back(connect_one());
  }
  ~SilentCrowd() {
    for (int fd : fds_) {
      if (fd >= 0)
        ::close(fd);
    }
  }
  SilentCrowd(const SilentCrowd&) = delete;
  SilentCrowd& operator=(const SilentCrowd&) = delete;

  std::size_t connected() const {
    return static_cast<std::size_t>(
        std::count_if(fds_.begin(), fds_.end(), [](int fd) { return fd >= 0; }));
  }
  // Opens again each connection the client has closed.
  void refill() {
    for (int& fd : fds_) {
      pollfd p{fd, POLLIN, 0};
      if (fd < 0 || (::poll(&p, 1, 0) == 1 && p.revents != 0)) {
        if (fd >= 0)
          ::close(fd);
        fd = connect_one();
      }
    }
  }

 private:
  int connect_one() const {
    // Never waits in connect(): a connection the queue has no room for is tried at the next refill.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket_.string();
    if (fd < 0)
      return -1;
    std::memcpy(address.sun_path, path.c_str(),
                std::min(path.size() + 1, sizeof(address.sun_path)));
    if (path.size() >= sizeof(address.sun_path) ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  std::filesystem::path socket_;
  std::vector<int> fds_;
};

// The client's socket among the launches' meeting point in the private runtime folder.
std::optional<std::filesystem::path> meeting_socket(const Session& session) {
  const auto folder = session.runtime_dir() / application_id();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_socket())
      return entry.path();
  }
  return std::nullopt;
}

// Sixteen silent connections, the most the running client keeps, do not keep a later launch
// waiting: it hands over and ends with status 0 well inside its 5 s deadline.
TEST_F(InstanceTest, SilentConnectionsDoNotKeepALaunchWaiting) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  const auto socket = meeting_socket(*session_);
  ASSERT_TRUE(socket) << "no socket in " << (session_->runtime_dir() / application_id());
  SilentCrowd crowd(*socket, 16);
  ASSERT_EQ(crowd.connected(), 16u);
  // The client takes the crowd in before the launch comes.
  std::this_thread::sleep_for(500ms);

  const auto exec_at = Clock::now();
  Process* second = launch_again("second", {});
  ASSERT_TRUE(second);
  std::optional<ExitStatus> status;
  while (!(status = second->wait_exit(20ms)) && Clock::now() - exec_at < kHandOverDeadline)
    crowd.refill();
  const auto after = Clock::now() - exec_at;
  ASSERT_TRUE(status) << "the second launch still runs";
  EXPECT_TRUE(status->exited_with(0)) << describe(*status) << "; " << second->stderr_text();
  EXPECT_LT(after, 2500ms) << "the launch waited for the silent connections";
  EXPECT_EQ(windows_titled_vellumo(), 1u);
  std::cout << "second launch behind 16 silent connections ended after "
            << duration_cast<milliseconds>(after).count() << " ms\n";
}

// One session bus for two displays, as the user's per-user bus serves two desktop sessions: a
// launch on the second display gets a client window there, while the first display keeps its one
// window; a further launch on the second display then goes to the client already running there.
TEST_F(InstanceTest, ASecondDisplayOnTheSameBusGetsAClientOfItsOwn) {
  SessionOptions options;
  options.name = current_test_name() + "-second-display";
  auto other = Session::start(options);
  ASSERT_TRUE(other) << other.error().message;
  Session& second_display = **other;
  ASSERT_NO_FATAL_FAILURE(launch_client());
  const Environment on_second = {"DISPLAY=" + second_display.display()};

  Process* there = launch_again("on-second-display", {}, on_second);
  ASSERT_TRUE(there);
  auto window = wait_for_window(second_display, "Vellumo", kFirstWindowTimeout);
  auto status = there->wait_exit(0ms);
  ASSERT_TRUE(window) << window.error().message << "; the launch on the second display "
                      << (status ? describe(*status) : std::string("still runs"));
  EXPECT_FALSE(status) << "the launch on the second display ended: " << describe(*status);
  EXPECT_EQ(windows_titled_vellumo(), 1u) << "windows on the first display";

  Process* again = launch_again("again-on-second-display", {}, on_second);
  ASSERT_TRUE(again);
  auto handed = again->wait_exit(kHandOverDeadline);
  ASSERT_TRUE(handed) << "the further launch on the second display still runs";
  EXPECT_TRUE(handed->exited_with(0)) << describe(*handed);
  std::this_thread::sleep_for(1s);
  auto there_windows = find_windows(second_display, "Vellumo");
  ASSERT_TRUE(there_windows) << there_windows.error().message;
  EXPECT_EQ(there_windows->size(), 1u) << "windows on the second display";
  EXPECT_EQ(windows_titled_vellumo(), 1u) << "windows on the first display";
  EXPECT_TRUE(client_->running());
  EXPECT_TRUE(there->running());
}

}  // namespace
}  // namespace vellumo::e2e
