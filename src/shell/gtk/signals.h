#pragma once
// Ends the application through its own exit path when the session or a terminal asks it to stop
// (SIGTERM at logout or from a service manager, SIGINT from Ctrl-C, SIGHUP when the terminal goes),
// instead of the signal killing the process mid-write. Made before anything else of the shell, so
// that a signal during start-up waits for the event loop instead of killing the process; kept for
// the rest of the process once made, so that a further signal during teardown finds the program
// already on its way out with its own status. Main thread: made, called back and destroyed there.

#include <functional>
#include <memory>

namespace vellumo::shell::gtk {

class ExitOnSignals {
 public:
  ExitOnSignals();
  // Forgets the target; the signals' handling stays until the process ends and does nothing.
  ~ExitOnSignals();
  ExitOnSignals(const ExitOnSignals&) = delete;
  ExitOnSignals& operator=(const ExitOnSignals&) = delete;

  // `on_signal` runs from the event loop once per signal received while it is set; a signal that
  // came while none was set reaches the next one set, at once.
  void set_target(std::function<void()> on_signal);
  // From now on a signal does nothing.
  void clear_target();

  struct Target;

 private:
  std::shared_ptr<Target> target_;
};

}  // namespace vellumo::shell::gtk
