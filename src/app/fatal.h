#pragma once
// Stops that end the program at once, and the one way the product starts a worker thread.
// Any thread.

#include <chrono>
#include <functional>
#include <string_view>

namespace vellumo::app {

// Writes `message` as one line to standard error and ends the process with status 101.
[[noreturn]] void fatal_stop(std::string_view message);

// Starts `work` on a new detached thread with the default stack; nothing joins it. A thread the
// system refuses to start stops the program ("failed to spawn thread").
void spawn_worker(std::function<void()> work);

// Waits until every worker started by spawn_worker has returned, or the deadline has passed;
// true if none is left. For the entry, after the event loop has ended: the shell then fails every
// request at once, so workers come to an end quickly unless an outside process holds them.
bool wait_for_workers(std::chrono::milliseconds deadline);

}  // namespace vellumo::app
