#pragma once
// One running instance per user and display. The meeting point of instance_socket.h decides it,
// with or without a session bus: launches on another display that shares the bus (one per-user
// bus serves every session of the user) run an instance of their own there, with their own
// windows, instead of handing over to a display the user may not even see. The session bus only
// carries the application's name, so that the desktop can activate a running instance. Main
// thread only, before the event loop.

#include <memory>
#include <optional>
#include <string>

#include "core/support/result.h"
#include "shell/gtk/process/instance_socket.h"
#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {

// What the running instance keeps for later launches: the socket's listener.
struct InstanceClaim {
  bool handed_over = false;  // this launch went to a running instance; start nothing
  // A running instance holds the place but did not confirm this launch in time: why. Start
  // nothing either, since that instance still uses the data folders.
  std::optional<std::string> unanswered;
  std::unique_ptr<InstanceListener> listener;  // none when this launch runs alone
};

// Finds out whether this launch of `app_id` is the first on `display`. A later launch hands
// `launch` to the first and is told so once the first confirmed it; the first gets every later
// launch through `on_launch` on the main thread. A launch that finds no private place to meet
// runs alone.
InstanceClaim claim_single_instance(const std::string& app_id, const std::string& display,
                                    const LaunchMessage& launch,
                                    InstanceListener::OnLaunch on_launch);

// The application's id as a name on the session bus, for as long as the owner lives. Several
// instances (one per display) queue for it; the next takes it when the holder ends.
class BusName {
 public:
  // `app` is registered; without a bus connection this owns nothing.
  BusName(GApplication* app, const std::string& name);
  ~BusName();
  BusName(const BusName&) = delete;
  BusName& operator=(const BusName&) = delete;

 private:
  guint id_ = 0;
};

}  // namespace vellumo::shell::gtk
