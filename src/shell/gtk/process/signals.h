#pragma once
// Ends the application through its own exit path when the session or a terminal asks it to stop
// (SIGTERM at logout or from a service manager, SIGINT from Ctrl-C, SIGHUP when the terminal goes),
// instead of the signal killing the process mid-write.
//
// The handler itself is stop_signals.h's, installed before main; this hands what it remembered
// to the event loop once one runs. Main thread: made, called back and destroyed there.

#include <functional>

#include "glib_owners/owners.h"
#include "shell/gtk/process/stop_signals.h"

namespace vellumo::shell::gtk {

class ExitOnSignals {
 public:
  ExitOnSignals();
  // Forgets the target; the handler stays until the process ends, and further signals do nothing.
  ~ExitOnSignals();
  ExitOnSignals(const ExitOnSignals&) = delete;
  ExitOnSignals& operator=(const ExitOnSignals&) = delete;

  // `on_signal` runs from the event loop once per wake-up of the loop by stop signals while it is
  // set; signals that came while none was set (before the loop, or before main) reach the next
  // one set, at once.
  void set_target(std::function<void()> on_signal);
  // From now on a signal does nothing.
  void clear_target();

 private:
  static gboolean on_wake(gint fd, GIOCondition condition, gpointer data);

  std::function<void()> on_signal_;
  bool missed_ = false;  // a signal came while no target was set
  glib::Source watch_;
};

}  // namespace vellumo::shell::gtk
