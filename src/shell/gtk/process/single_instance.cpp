#include "shell/gtk/process/single_instance.h"

#include <utility>

#include "shell/gtk/support/text.h"

namespace vellumo::shell::gtk {
namespace {

// The user's cache folder by the XDG rule: a relative XDG_CACHE_HOME is ignored.
std::string cache_dir() {
  const std::string xdg = text_or_empty(g_getenv("XDG_CACHE_HOME"));
  if (g_path_is_absolute(xdg.c_str()))
    return xdg;
  const std::string home = text_or_empty(g_get_home_dir());
  if (!g_path_is_absolute(home.c_str()))
    return "";
  g_autofree char* cache = g_build_filename(home.c_str(), ".cache", nullptr);
  return cache;
}

}  // namespace

InstanceClaim claim_single_instance(const std::string& app_id, const std::string& display,
                                    const LaunchMessage& launch,
                                    InstanceListener::OnLaunch on_launch) {
  InstanceClaim claim;
  auto place = find_instance_place(app_id, text_or_empty(g_getenv("XDG_RUNTIME_DIR")), cache_dir(),
                                   instance_stem(text_or_empty(g_get_host_name()), display));
  // Nowhere that only this user can reach: the launch cannot meet others safely, and runs alone.
  if (!place)
    return claim;
  ClaimedSocket socket = claim_instance(*place, launch, std::move(on_launch));
  switch (socket.claim) {
    case SocketClaim::HandedOver:
      claim.handed_over = true;
      break;
    case SocketClaim::Listening:
      claim.listener = std::move(socket.listener);
      break;
    case SocketClaim::NoAnswer:
      claim.unanswered = std::move(socket.why);
      break;
    case SocketClaim::Unavailable:
      // Held by another user, or unusable: nobody of this user can be there to meet.
      break;
  }
  return claim;
}

BusName::BusName(GApplication* app, const std::string& name) {
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  if (bus != nullptr)
    id_ = g_bus_own_name_on_connection(bus, name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, nullptr,
                                       nullptr, nullptr, nullptr);
}

BusName::~BusName() {
  if (id_ != 0)
    g_bus_unown_name(id_);
}

}  // namespace vellumo::shell::gtk
