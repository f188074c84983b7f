#pragma once
// Tasks for the main thread, handed over from any thread through GLib's default main context, and
// the end of that hand-over when the event loop has ended: from then on every request fails at
// once instead of waiting for a loop that will never run it.

#include <glib.h>

#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "core/support/result.h"

namespace vellumo::shell::gtk {

class MainThreadQueue {
 public:
  // On the main thread: the thread that creates the queue is the one its tasks run on.
  MainThreadQueue();
  // Main thread; closes the queue.
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Any thread.
  bool is_main_thread() const;
  // Any thread: queues `task` to run on the main thread, in the order posted, and returns at once
  // (also on the main thread). Fails once the queue is closed.
  Result<void> post(std::function<void()> task);
  // Any thread: runs `task` on the main thread and returns when it has run. On the main thread it
  // runs inline, so that it can never wait for itself. Fails without running `task` once the queue
  // is closed, also when it closes while this call waits.
  Result<void> run_and_wait(std::function<void()> task);
  // Main thread, when the event loop has ended: later requests fail, and tasks still queued are
  // dropped unrun (their captures are released here), so that every waiter returns.
  void close();

 private:
  static gboolean run_queued(gpointer task);

  const std::thread::id main_thread_;
  std::mutex mutex_;  // guards the two below
  bool closed_ = false;
  std::set<GSource*> queued_;  // one reference each, until the task runs or is dropped
};

}  // namespace vellumo::shell::gtk
