// Tasks reach the main thread from anywhere while the event loop runs, and fail at once once it has
// ended: nothing ever waits for a loop that will not run again. No display needed: only GLib's
// default main context, iterated by the test thread, which is the queue's main thread.
#include "shell/gtk/process/main_thread_queue.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <ostream>
#include <thread>

namespace vellumo::shell::gtk {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

enum class Caller { MainThread, Worker };
enum class Call { Post, RunAndWait };
// When the queue closes, as the shell closes it when its event loop has ended.
enum class Closing { Never, BeforeTheCall, WhileTheTaskIsQueued };

struct Case {
  const char* name;
  Caller caller;
  Call call;
  Closing closing;
  bool accepted;  // the call's result
  bool runs;      // the task runs (always on the main thread)
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class MainThreadQueueTest : public ::testing::TestWithParam<Case> {};

// Runs the default context's ready sources without blocking.
void pump() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

template <class F>
bool wait_until(F done, bool pumping, std::chrono::milliseconds deadline = 2s) {
  const auto until = Clock::now() + deadline;
  while (!done()) {
    if (Clock::now() > until)
      return false;
    if (pumping)
      pump();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST_P(MainThreadQueueTest, TaskRunsOnTheMainThreadOrTheCallFails) {
  const Case& c = GetParam();
  pump();  // nothing of an earlier case is left queued
  MainThreadQueue queue;
  const auto main = std::this_thread::get_id();
  std::atomic<bool> ran{false};
  std::optional<std::thread::id> ran_on;
  auto task = [&] {
    ran_on = std::this_thread::get_id();
    ran = true;
  };
  auto call = [&]() -> bool {
    return c.call == Call::Post ? static_cast<bool>(queue.post(task))
                                : static_cast<bool>(queue.run_and_wait(task));
  };
  if (c.closing == Closing::BeforeTheCall)
    queue.close();

  bool accepted = false;
  if (c.caller == Caller::MainThread) {
    accepted = call();
    // Inline on the main thread only for run-and-wait: waiting there for the loop would hang.
    EXPECT_EQ(ran.load(), c.call == Call::RunAndWait && c.accepted) << "before the loop ran";
  } else {
    std::promise<bool> result;
    std::future<bool> returned = result.get_future();
    std::thread worker([&] { result.set_value(call()); });
    const auto ready = [&] { return returned.wait_for(0s) == std::future_status::ready; };
    if (c.closing == Closing::WhileTheTaskIsQueued) {
      // The task waits in the context until the loop is gone.
      ASSERT_TRUE(wait_until([] { return g_main_context_pending(nullptr) != FALSE; }, false));
      queue.close();
    }
    // A worker's run-and-wait returns only once the main thread has run its task; after the end it
    // returns without the loop.
    const bool pumping = c.closing == Closing::Never;
    const bool returned_in_time = wait_until(ready, pumping);
    if (!returned_in_time) {
      // Let the worker go before failing, so that the test ends.
      queue.close();
      worker.join();
      FAIL() << "the worker's call did not return";
    }
    worker.join();
    accepted = returned.get();
  }
  EXPECT_EQ(accepted, c.accepted);
  if (c.runs) {
    EXPECT_TRUE(wait_until([&] { return ran.load(); }, true)) << "the task never ran";
  }
  // A dropped task stays dropped, however long the loop runs on.
  const auto until = Clock::now() + 100ms;
  while (Clock::now() < until) {
    pump();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(ran.load(), c.runs);
  if (ran_on) {
    EXPECT_EQ(*ran_on, main);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainThreadQueueTest,
    ::testing::Values(
        Case{"PostOnTheMainThread", Caller::MainThread, Call::Post, Closing::Never, true, true},
        Case{"PostFromAWorker", Caller::Worker, Call::Post, Closing::Never, true, true},
        Case{"RunAndWaitOnTheMainThreadRunsInline", Caller::MainThread, Call::RunAndWait,
             Closing::Never, true, true},
        Case{"RunAndWaitFromAWorker", Caller::Worker, Call::RunAndWait, Closing::Never, true, true},
        Case{"PostAfterTheEndFails", Caller::Worker, Call::Post, Closing::BeforeTheCall, false,
             false},
        Case{"PostOnTheMainThreadAfterTheEndFails", Caller::MainThread, Call::Post,
             Closing::BeforeTheCall, false, false},
        Case{"RunAndWaitFromAWorkerAfterTheEndFailsAtOnce", Caller::Worker, Call::RunAndWait,
             Closing::BeforeTheCall, false, false},
        Case{"RunAndWaitOnTheMainThreadAfterTheEndFails", Caller::MainThread, Call::RunAndWait,
             Closing::BeforeTheCall, false, false},
        Case{"PostedTaskIsDroppedAtTheEnd", Caller::Worker, Call::Post,
             Closing::WhileTheTaskIsQueued, true, false},
        Case{"WaiterReturnsWhenTheEndComes", Caller::Worker, Call::RunAndWait,
             Closing::WhileTheTaskIsQueued, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::shell::gtk
