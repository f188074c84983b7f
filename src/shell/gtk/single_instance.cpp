#include "shell/gtk/single_instance.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "shell/gtk/text.h"

namespace vellumo::shell::gtk {
namespace {

// The running instance's action that later launches call over the bus, with their arguments and
// working directory as byte strings.
constexpr const char* kLaunchAction = "second-launch";
constexpr const char* kLaunchType = "(aayay)";

GVariant* launch_variant(const LaunchMessage& launch) {
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("aay"));
  for (const auto& arg : launch.args)
    g_variant_builder_add_value(&args, g_variant_new_bytestring(arg.c_str()));
  return g_variant_new("(aay@ay)", &args, g_variant_new_bytestring(launch.cwd.c_str()));
}

void on_launch_action(GSimpleAction*, GVariant* parameter, gpointer data) {
  auto* on_launch = static_cast<InstanceListener::OnLaunch*>(data);
  LaunchMessage launch;
  g_autoptr(GVariant) args = g_variant_get_child_value(parameter, 0);
  g_autoptr(GVariant) cwd = g_variant_get_child_value(parameter, 1);
  const gsize n = g_variant_n_children(args);
  for (gsize i = 0; i < n; ++i) {
    g_autoptr(GVariant) arg = g_variant_get_child_value(args, i);
    launch.args.emplace_back(g_variant_get_bytestring(arg));
  }
  launch.cwd = g_variant_get_bytestring(cwd);
  (*on_launch)(std::move(launch));
}

// Ends the registration of a launch that handed over. Only the application's own run unregisters
// from the bus (anything else leaves GLib's warning on standard error); told that the command line
// is dealt with, it does just that and returns, without asking the running instance to activate.
gint handled_locally(GApplication*, GVariantDict*, gpointer) {
  return 0;
}

void end_handed_over(GtkApplication* app) {
  SignalConnection handled(app, "handle-local-options", G_CALLBACK(handled_locally), nullptr);
  (void)g_application_run(G_APPLICATION(app), 0, nullptr);
}

std::string display_name() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr ? text_or_empty(gdk_display_get_name(display)) : "";
}

}  // namespace

Result<InstanceClaim> claim_single_instance(GtkApplication* app, const LaunchMessage& launch,
                                            InstanceListener::OnLaunch on_launch) {
  InstanceClaim claim;
  claim.on_launch = std::make_unique<InstanceListener::OnLaunch>(std::move(on_launch));

  // Added before registering, so that it is on the bus as soon as the name is.
  auto action = GObjectPtr<GSimpleAction>::adopt(
      g_simple_action_new(kLaunchAction, G_VARIANT_TYPE(kLaunchType)));
  claim.signals.emplace_back(action.get(), "activate", G_CALLBACK(on_launch_action),
                             claim.on_launch.get());
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action.get()));

  g_autoptr(GError) error = nullptr;
  if (!g_application_register(G_APPLICATION(app), nullptr, &error))
    return fail(std::string("cannot register the application: ") +
                (error != nullptr ? error->message : "unknown error"));

  if (g_application_get_is_remote(G_APPLICATION(app))) {
    g_action_group_activate_action(G_ACTION_GROUP(app), kLaunchAction, launch_variant(launch));
    // The call is only queued so far; the run flushes it onto the bus before it returns.
    end_handed_over(app);
    claim.handed_over = true;
    return claim;
  }

  // The first on this bus, or on none: the socket decides among launches that see different
  // buses or none at all. The instance's own launches arrive on the main thread either way.
  const std::string name =
      instance_socket_name(text_or_empty(g_application_get_application_id(G_APPLICATION(app))),
                           ::geteuid(), display_name());
  ClaimedSocket socket = claim_instance_socket(name, launch, *claim.on_launch, kHandOverTimeout);
  switch (socket.claim) {
    case SocketClaim::HandedOver:
      end_handed_over(app);
      claim.handed_over = true;
      break;
    case SocketClaim::Listening:
      claim.listener = std::move(socket.listener);
      break;
    case SocketClaim::Unavailable:
      // Another user holds the name: this launch cannot be unique without a bus, and runs alone.
      break;
  }
  return claim;
}

}  // namespace vellumo::shell::gtk
