#include "shell/gtk/process/timers.h"

#include <utility>

namespace vellumo::shell::gtk {
namespace {

struct TimerKey {
  Timers* timers;
  std::uint64_t id;
};

}  // namespace

void Timers::start(std::chrono::milliseconds delay, std::function<void()> task) {
  const std::uint64_t id = next_id_++;
  auto* key = new TimerKey{this, id};
  const guint source =
      g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), &Timers::on_time,
                         key, [](gpointer data) { delete static_cast<TimerKey*>(data); });
  waiting_[id] = Waiting{std::move(task), glib::Source(source)};
}

gboolean Timers::on_time(gpointer data) {
  auto* key = static_cast<TimerKey*>(data);
  Timers* timers = key->timers;
  auto it = timers->waiting_.find(key->id);
  if (it == timers->waiting_.end())
    return G_SOURCE_REMOVE;
  // Erasing the entry destroys this very source while it runs, which GLib allows: the key lives
  // until the dispatch returns. The task may start further timers.
  std::function<void()> task = std::move(it->second.task);
  timers->waiting_.erase(it);
  task();
  return G_SOURCE_REMOVE;
}

}  // namespace vellumo::shell::gtk
