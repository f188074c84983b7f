#include "shell/gtk/signals.h"

#include <glib-unix.h>

#include <csignal>
#include <utility>

namespace vellumo::shell::gtk {

struct ExitOnSignals::Target {
  std::function<void()> on_signal;
  bool missed = false;   // a signal came while no target was set
  bool retired = false;  // the owner is gone: signals do nothing any more
};

namespace {

gboolean on_signal(gpointer data) {
  auto& target = **static_cast<std::shared_ptr<ExitOnSignals::Target>*>(data);
  if (target.retired)
    return G_SOURCE_CONTINUE;
  if (target.on_signal) {
    // A copy: the target may replace itself while it runs.
    auto run = target.on_signal;
    run();
  } else {
    target.missed = true;
  }
  // A second signal while the program ends takes the same path again, harmlessly.
  return G_SOURCE_CONTINUE;
}

}  // namespace

ExitOnSignals::ExitOnSignals() : target_(std::make_shared<Target>()) {
  // GLib turns the signal into an event-loop source: the handler itself only wakes the loop, so
  // nothing runs in signal context. The sources are never removed: removing the last one puts
  // the default action back, and a signal would then end the process with its number instead of
  // the status the program is ending with. Each holds its own share of the target.
  for (int signum : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add_full(
        G_PRIORITY_DEFAULT, signum, &on_signal, new std::shared_ptr<Target>(target_),
        [](gpointer data) { delete static_cast<std::shared_ptr<Target>*>(data); });
}

ExitOnSignals::~ExitOnSignals() {
  target_->on_signal = nullptr;
  target_->retired = true;
}

void ExitOnSignals::set_target(std::function<void()> on_signal) {
  target_->on_signal = std::move(on_signal);
  if (std::exchange(target_->missed, false) && target_->on_signal) {
    auto run = target_->on_signal;
    run();
  }
}

void ExitOnSignals::clear_target() {
  target_->on_signal = nullptr;
}

}  // namespace vellumo::shell::gtk
