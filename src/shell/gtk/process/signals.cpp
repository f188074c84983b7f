#include "shell/gtk/process/signals.h"

#include <unistd.h>

#include <glib-unix.h>

#include <utility>

namespace vellumo::shell::gtk {

ExitOnSignals::ExitOnSignals() {
  // Already done before main in the client; a program without that early call gets it here.
  catch_stop_signals();
  if (const int fd = stop_signal_wake_fd(); fd >= 0)
    watch_ = glib::Source(g_unix_fd_add(fd, G_IO_IN, &ExitOnSignals::on_wake, this));
}

ExitOnSignals::~ExitOnSignals() {
  on_signal_ = nullptr;
}

gboolean ExitOnSignals::on_wake(gint fd, GIOCondition, gpointer data) {
  auto* self = static_cast<ExitOnSignals*>(data);
  char bytes[64];
  while (::read(fd, bytes, sizeof(bytes)) > 0) {
  }
  if (self->on_signal_) {
    // A copy: the target may replace itself while it runs.
    auto run = self->on_signal_;
    run();
  } else {
    self->missed_ = true;
  }
  // A second signal while the program ends takes the same path again, harmlessly.
  return G_SOURCE_CONTINUE;
}

void ExitOnSignals::set_target(std::function<void()> on_signal) {
  on_signal_ = std::move(on_signal);
  if (std::exchange(missed_, false) && on_signal_) {
    auto run = on_signal_;
    run();
  }
}

void ExitOnSignals::clear_target() {
  on_signal_ = nullptr;
}

}  // namespace vellumo::shell::gtk
