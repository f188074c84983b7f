#include "shell/gtk/signals.h"

#include <glib-unix.h>

#include <csignal>

namespace vellumo::shell::gtk {

ExitOnSignals::ExitOnSignals(std::function<void()> on_signal) : on_signal_(std::move(on_signal)) {
  // GLib turns the signal into an event-loop source: the handler itself only wakes the loop, so
  // nothing runs in signal context.
  for (int signum : {SIGTERM, SIGINT, SIGHUP})
    sources_.push_back(g_unix_signal_add(signum, &ExitOnSignals::on_signal, this));
}

ExitOnSignals::~ExitOnSignals() {
  for (guint id : sources_)
    g_source_remove(id);
}

gboolean ExitOnSignals::on_signal(gpointer self) {
  static_cast<ExitOnSignals*>(self)->on_signal_();
  // A second signal while the program ends takes the same path again, harmlessly.
  return G_SOURCE_CONTINUE;
}

}  // namespace vellumo::shell::gtk
