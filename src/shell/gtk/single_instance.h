#pragma once
// One running instance per user and display session. GApplication's uniqueness on the session bus
// comes first; the abstract socket of instance_socket.h covers the launches that reach no bus
// (GApplication registers without one, but then never hears of a second launch). Main thread only,
// before the event loop.

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/support/result.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/instance_socket.h"

namespace vellumo::shell::gtk {

// How long a second launch waits for the running instance to confirm that the launch arrived.
inline constexpr std::chrono::milliseconds kHandOverTimeout{10000};

// What the running instance keeps for later launches: the bus action and the socket's listener.
struct InstanceClaim {
  bool handed_over = false;  // this launch went to a running instance; start nothing
  std::unique_ptr<InstanceListener::OnLaunch> on_launch;
  std::vector<SignalConnection> signals;
  std::unique_ptr<InstanceListener> listener;
};

// Registers `app` (not yet registered, unique) and finds out whether this launch is the first.
// A later launch hands `launch` to the first and is told so; the first gets every later launch
// through `on_launch` on the main thread. An error only when the application cannot register.
Result<InstanceClaim> claim_single_instance(GtkApplication* app, const LaunchMessage& launch,
                                            InstanceListener::OnLaunch on_launch);

}  // namespace vellumo::shell::gtk
