#include "shell/gtk/process/single_instance.h"

#include <utility>

#include "core/files/base_dirs.h"
#include "shell/gtk/support/text.h"

namespace vellumo::shell::gtk {

InstanceClaim claim_single_instance(const std::string& app_id, const std::string& display,
                                    const LaunchMessage& launch,
                                    InstanceListener::OnLaunch on_launch) {
  InstanceClaim claim;
  const files::BaseDirSources sources = files::read_base_dir_sources();
  const Result<std::string> cache = files::cache_base_folder(sources);
  auto place = find_instance_place(app_id, sources.runtime_dir.value_or(""), cache ? *cache : "",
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
