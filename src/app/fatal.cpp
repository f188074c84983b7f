#include "app/fatal.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/support/error_line.h"

namespace vellumo::app {

void fatal_stop(std::string_view message) {
  write_error_line(message);
  std::_Exit(101);
}

namespace {

// Workers are detached, so the only record of them is this count; it is process-wide because
// threads are. Never destroyed: a worker may still be ending while the process runs its exit
// handlers.
struct RunningWorkers {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
};

RunningWorkers& running_workers() {
  static RunningWorkers* const workers = new RunningWorkers;
  return *workers;
}

// Counts a worker for as long as it lives, also when its work throws.
class WorkerCount {
 public:
  WorkerCount() {
    std::lock_guard<std::mutex> lock(running_workers().mutex);
    ++running_workers().count;
  }
  ~WorkerCount() {
    RunningWorkers& w = running_workers();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (--w.count == 0)
      w.changed.notify_all();
  }
  WorkerCount(const WorkerCount&) = delete;
  WorkerCount& operator=(const WorkerCount&) = delete;
};

}  // namespace

void spawn_worker(std::function<void()> work) {
  auto counted = std::make_shared<WorkerCount>();
  try {
    std::thread([work = std::move(work), counted]() mutable {
      work();
      // The work's captures go before the count does, so a waiter sees them released.
      work = nullptr;
      counted.reset();
    }).detach();
  } catch (const std::system_error&) {
    fatal_stop("failed to spawn thread");
  }
}

bool wait_for_workers(std::chrono::milliseconds deadline) {
  RunningWorkers& w = running_workers();
  std::unique_lock<std::mutex> lock(w.mutex);
  return w.changed.wait_for(lock, deadline, [&] { return w.count == 0; });
}

}  // namespace vellumo::app
