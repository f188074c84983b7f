#pragma once
// Bounded waiting. Every wait in the end-to-end tests goes through poll_until so that a hung client
// or tool turns into a failed test instead of a hung suite. Test thread only.

#include <chrono>
#include <thread>

namespace vellumo::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Calls `done` until it returns true or `timeout` has passed; true if it ever returned true. `done`
// is always called once more at the deadline, so a condition that became true during the last sleep
// counts.
template <class Predicate>
bool poll_until(Predicate&& done, milliseconds timeout, milliseconds interval = milliseconds(50)) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) {
      return true;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(interval, deadline - now));
  }
}

}  // namespace vellumo::e2e
