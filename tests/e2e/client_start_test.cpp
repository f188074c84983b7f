// First start of the real client against the demo service, observed as a user would see it: the
// service is asked for the dashboard, the dashboard shows, and the one main window has its title,
// size and size limit.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "harness/deadline.h"
#include "harness/process_stats.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

TEST_F(ClientTest, FirstStartShowsTheDashboard) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  ASSERT_TRUE(service_saw("GET", std::string(demo::paths::kDashboard)));
  const auto requested_after = Clock::now() - launched_at_;
  // The first page the service is asked for is the dashboard itself: nothing before it.
  const auto requests = service_->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().method, "GET");
  EXPECT_EQ(requests.front().path, demo::paths::kDashboard);

  auto top = wait_for_page(demo::colours::kDashboard, "dashboard");
  ASSERT_TRUE(top) << top.error().message;
  const auto shown_after = Clock::now() - launched_at_;
  // Only the menu bar sits above the page in the window.
  EXPECT_GT(*top, 0) << "no menu bar above the page";
  EXPECT_LT(*top, 60) << "more than a menu bar above the page";

  auto image = capture_window(*session_, window_, "dashboard");
  ASSERT_TRUE(image) << image.error().message;
  // Below the band the page's background fills most of the window: the page is laid out over the
  // whole window, not a corner of it.
  EXPECT_GT(fraction_near(*image, to_rgb(demo::colours::kBackground), 4,
                          Rect{0, demo::layout::kBandHeight, image->width,
                               image->height - demo::layout::kBandHeight}),
            0.5);
  EXPECT_TRUE(session_->browser().calls().empty());

  // Figures for the record, not judged here. "On screen" is as seen by screenshot polling, so it
  // is late by up to one polling round.
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const auto request_ms = duration_cast<milliseconds>(requested_after).count();
  const auto shown_ms = duration_cast<milliseconds>(shown_after).count();
  const auto pss = group_pss_kib(client_->pid());
  RecordProperty("start_to_dashboard_request_ms", std::to_string(request_ms));
  RecordProperty("start_to_dashboard_shown_ms", std::to_string(shown_ms));
  RecordProperty("process_group_pss_kib", std::to_string(pss));
  std::cout << "start to GET /dashboard: " << request_ms
            << " ms; to dashboard on screen: " << shown_ms
            << " ms; client process group PSS: " << pss / 1024 << " MiB in "
            << processes_in_group(client_->pid()).size() << " processes\n";
}

// The minimum belongs to the web view, so the window's own minimum is that plus its menu bar.
TEST_F(ClientTest, MainWindowHasItsTitleSizeAndMinimumSize) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  auto menu_bar = wait_for_page(demo::colours::kDashboard, "dashboard");
  ASSERT_TRUE(menu_bar) << menu_bar.error().message;
  auto windows = find_windows(*session_, "Vellumo");
  ASSERT_TRUE(windows) << windows.error().message;
  EXPECT_EQ(windows->size(), 1u);

  auto geometry = window_geometry(*session_, window_);
  ASSERT_TRUE(geometry) << geometry.error().message;
  EXPECT_EQ(geometry->width, 1320);
  EXPECT_EQ(geometry->height, 860);

  auto hints = size_hints(*session_, window_);
  ASSERT_TRUE(hints) << hints.error().message;
  ASSERT_TRUE(hints->minimum) << "the window declares no minimum size";
  EXPECT_EQ(*hints->minimum, (Size{380, 560 + *menu_bar}));
}

TEST_F(ClientTest, MainWindowCannotBeShrunkBelowItsMinimum) {
  ASSERT_NO_FATAL_FAILURE(launch_client());
  auto menu_bar = wait_for_page(demo::colours::kDashboard, "dashboard");
  ASSERT_TRUE(menu_bar) << menu_bar.error().message;
  auto asked = request_window_size(*session_, window_, 200, 200);
  ASSERT_TRUE(asked) << asked.error().message;
  // The X server applies the request at once; the client answers by growing back to its minimum.
  Geometry last;
  bool settled = poll_until(
      [&] {
        auto geometry = window_geometry(*session_, window_);
        if (geometry) {
          last = *geometry;
        }
        return geometry && geometry->width == 380 && geometry->height == 560 + *menu_bar;
      },
      10s, 100ms);
  EXPECT_TRUE(settled) << "window is " << last.width << "x" << last.height;
  // The page still shows, laid out for the smaller window.
  auto top = wait_for_page(demo::colours::kDashboard, "shrunk");
  EXPECT_TRUE(top) << top.error().message;
}

// Started where no display can be opened (a login over ssh, a service unit), the client says so in
// one line and ends like any other failed start, instead of crashing inside the engine.
TEST(ClientWithoutDisplay, OneErrorLineAndStatus1) {
  SessionOptions options;
  options.name = "ClientWithoutDisplay.OneErrorLineAndStatus1";
  auto session = Session::start(options);
  ASSERT_TRUE(session) << session.error().message;
  auto client =
      (*session)->launch("client", {VELLUMO_E2E_CLIENT}, {"DISPLAY=", "WAYLAND_DISPLAY="});
  ASSERT_TRUE(client) << client.error().message;
  auto exit = (*client)->wait_exit(30s);
  ASSERT_TRUE(exit) << "the client did not end without a display";
  EXPECT_TRUE(exit->exited_with(1)) << describe(*exit);
  const std::string err = (*client)->stderr_text();
  EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// When a stop signal reaches the client, relative to its start and end.
enum class SignalMoment {
  // Start-up waits for a session bus that does not answer (stopped here; a bus busy at login).
  WhileTheBusDoesNotAnswer,
  // Start-up waits for a running client that does not answer (stopped here).
  WhileTheRunningClientDoesNotAnswer,
  // Once the dashboard shows, signals follow each other until the program has ended, so that
  // later ones arrive while it tears down.
  AgainAndAgainUntilItEnds,
};

struct StopCase {
  const char* name;
  SignalMoment moment;
  int signum;
  friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class StopSignal : public ClientTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  static constexpr auto kExitDeadline = 30s;

  void configure_session(SessionOptions& options) override { options.window_manager = true; }
};

// However early or late a stop signal comes, and however many, the program ends through its own
// exit path with status 0, never by the signal.
TEST_P(StopSignal, EndsWithStatus0) {
  const StopCase& c = GetParam();
  Process* frozen = nullptr;
  if (c.moment == SignalMoment::WhileTheBusDoesNotAnswer) {
    ASSERT_EQ(::kill(session_->bus_pid(), SIGSTOP), 0);
  }
  if (c.moment == SignalMoment::WhileTheRunningClientDoesNotAnswer) {
    ASSERT_NO_FATAL_FAILURE(launch_client());
    frozen = client_;
    ASSERT_EQ(::kill(frozen->pid(), SIGSTOP), 0);
  }
  if (c.moment == SignalMoment::AgainAndAgainUntilItEnds) {
    ASSERT_NO_FATAL_FAILURE(launch_client());
    ASSERT_TRUE(wait_for_page(demo::colours::kDashboard, "dashboard"));
  } else {
    auto launched = session_->launch("stopped", {VELLUMO_E2E_CLIENT});
    ASSERT_TRUE(launched) << launched.error().message;
    client_ = *launched;
    // Well past the program's first instructions, and still waiting.
    std::this_thread::sleep_for(1500ms);
  }

  const pid_t pid = client_->pid();
  ASSERT_EQ(::kill(pid, c.signum), 0);
  if (c.moment == SignalMoment::WhileTheBusDoesNotAnswer)
    ::kill(session_->bus_pid(), SIGCONT);
  std::optional<ExitStatus> status;
  const auto until = Clock::now() + kExitDeadline;
  while (!(status = client_->wait_exit(20ms)) && Clock::now() < until) {
    if (c.moment == SignalMoment::AgainAndAgainUntilItEnds)
      ::kill(pid, c.signum);
  }
  if (frozen != nullptr)
    ::kill(frozen->pid(), SIGCONT);
  ASSERT_TRUE(status) << "the client still runs " << kExitDeadline.count() << " s after "
                      << strsignal(c.signum);
  EXPECT_TRUE(status->exited_with(0)) << describe(*status);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StopSignal,
    ::testing::Values(StopCase{"SIGTERM_WhileTheBusDoesNotAnswer",
                               SignalMoment::WhileTheBusDoesNotAnswer, SIGTERM},
                      StopCase{"SIGHUP_WhileTheRunningClientDoesNotAnswer",
                               SignalMoment::WhileTheRunningClientDoesNotAnswer, SIGHUP},
                      StopCase{"SIGTERM_AgainAndAgainUntilItEnds",
                               SignalMoment::AgainAndAgainUntilItEnds, SIGTERM},
                      StopCase{"SIGINT_AgainAndAgainUntilItEnds",
                               SignalMoment::AgainAndAgainUntilItEnds, SIGINT}),
    [](const auto& info) { return std::string(info.param.name); });

struct EarlyCase {
  const char* name;
  int signum;
  std::vector<int> after_ms;  // one start per entry, signalled this long after it
  friend void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.name; }
};

class EarlyStopSignal : public ClientTest, public ::testing::WithParamInterface<EarlyCase> {};

// A stop signal in the first moments of a start, while the dynamic loader is still at work on the
// client's libraries (a tenth of a second or more) or their initialisers run, ends the program
// with status 0 like any later one, never by the signal. (Sooner than 10 ms the signal may come
// before the launcher's first instruction, if the launcher is kept off the processor right after
// exec: nothing of the program can be there yet.)
TEST_P(EarlyStopSignal, EndsWithStatus0) {
  const EarlyCase& c = GetParam();
  for (int ms : c.after_ms) {
    auto launched = session_->launch("early-" + std::to_string(ms), {VELLUMO_E2E_CLIENT});
    ASSERT_TRUE(launched) << launched.error().message;
    Process* process = *launched;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ASSERT_EQ(::kill(process->pid(), c.signum), 0);
    auto status = process->wait_exit(30s);
    ASSERT_TRUE(status) << "the client still runs 30 s after " << strsignal(c.signum) << " at "
                        << ms << " ms";
    EXPECT_TRUE(status->exited_with(0))
        << strsignal(c.signum) << " " << ms << " ms after the start: " << describe(*status)
        << "; stderr:\n"
        << process->stderr_text();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, EarlyStopSignal,
    ::testing::Values(EarlyCase{"SIGTERM", SIGTERM, {10, 20, 50, 100, 200, 400}},
                      EarlyCase{"SIGINT", SIGINT, {20, 100}},
                      EarlyCase{"SIGHUP", SIGHUP, {20, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::e2e
