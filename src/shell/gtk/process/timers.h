#pragma once
// Tasks of the main thread that wait for their time, beside the queue of those that run at once.
// Each waits in a source of the default main context of its own, removed when the task has run or
// when the timers go. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

#include "glib_owners/owners.h"

namespace vellumo::shell::gtk {

class Timers {
 public:
  Timers() = default;
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;

  // Runs `task` once `delay` has passed, unless the timers are cleared or gone first.
  void start(std::chrono::milliseconds delay, std::function<void()> task);
  // Drops every task still waiting.
  void clear() { waiting_.clear(); }

 private:
  struct Waiting {
    std::function<void()> task;
    glib::Source source;
  };
  static gboolean on_time(gpointer key);

  // By a number of their own: a task may start further timers while it runs.
  std::map<std::uint64_t, Waiting> waiting_;
  std::uint64_t next_id_ = 1;
};

}  // namespace vellumo::shell::gtk
