#pragma once
// Ends the application through its own exit path when the session or a terminal asks it to stop
// (SIGTERM at logout or from a service manager, SIGINT from Ctrl-C, SIGHUP when the terminal goes),
// instead of the signal killing the process mid-write. Main thread: made, called back and destroyed
// there.

#include <glib.h>

#include <functional>
#include <vector>

namespace vellumo::shell::gtk {

class ExitOnSignals {
 public:
  // `on_signal` runs on the main thread, from the event loop, once per signal received.
  explicit ExitOnSignals(std::function<void()> on_signal);
  ~ExitOnSignals();  // the signals' default actions apply again
  ExitOnSignals(const ExitOnSignals&) = delete;
  ExitOnSignals& operator=(const ExitOnSignals&) = delete;

 private:
  static gboolean on_signal(gpointer self);

  std::function<void()> on_signal_;
  std::vector<guint> sources_;
};

}  // namespace vellumo::shell::gtk
