#include "shell/gtk/window/web_view_factory.h"

#include "shell/gtk/app_core.h"
#include "shell/gtk/navigation/frame_reports.h"

namespace vellumo::shell::gtk {

MadeView make_web_view(AppCore& core, bool devtools) {
  MadeView made;
  made.devtools = devtools;
  glib::GObjectPtr<WebKitSettings> settings =
      glib::GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), devtools);
  if (core.rendering().settings.never_accelerate_views) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  if (core.config().mock_capture_devices) {
    webkit_settings_set_enable_media_stream(settings.get(), TRUE);
    webkit_settings_set_enable_mock_capture_devices(settings.get(), TRUE);
  }

  made.content =
      glib::GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  made.frames_enabled = install_frame_listener(settings.get(), made.content.get());

  // Never "related-view": every window keeps a web content process of its own. A related view
  // shares its web content process with the other view, which saves about 35 MiB of a window's
  // 40 MiB, but then a crash of that process takes every window's page down, the main window's
  // too (bench/startup/windows_bench measures both). Cookies and storage are shared either way,
  // through the one network session.
  made.view = glib::GObjectPtr<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(), tk::kViewSessionProperty,
                   core.network_session(), "user-content-manager", made.content.get(), nullptr))));
  return made;
}

}  // namespace vellumo::shell::gtk
