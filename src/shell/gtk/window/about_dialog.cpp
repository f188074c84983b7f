/*
 * Builds GTK's about dialog on the first call and presents it; later calls present the same dialog
 * again, because the caller keeps it in `dialog` and closing it only hides it.
 */
#include "shell/gtk/window/about_dialog.h"

#include <cstddef>

namespace vellumo::shell::gtk {

void present_about(GtkApplication* app, const ShellConfig& config,
                   glib::GObjectPtr<GtkWindow>& dialog) {
  if (!dialog) {
    GtkWidget* about = gtk_about_dialog_new();
    dialog = glib::GObjectPtr<GtkWindow>::ref(GTK_WINDOW(about));
    GtkAboutDialog* d = GTK_ABOUT_DIALOG(about);
    gtk_about_dialog_set_program_name(d, config.product_name.c_str());
    gtk_about_dialog_set_version(d, config.version.c_str());
    const WindowIconImage& icon = config.default_window_icon;
    // The logo is set only when the buffer holds exactly four bytes per pixel. A 16×16 icon must
    // come with 16 × 16 × 4 = 1024 bytes; any other length, or a width of 0, leaves the dialog
    // without this logo.
    if (icon.width > 0 && icon.rgba.size() == std::size_t{icon.width} * icon.height * 4) {
      // g_bytes_new copies the pixels, so the logo does not depend on `config` after this call.
      g_autoptr(GBytes) pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
#ifdef VELLUMO_GTK4
      auto logo = glib::GObjectPtr<GdkTexture>::adopt(
          gdk_memory_texture_new(static_cast<int>(icon.width), static_cast<int>(icon.height),
                                 GDK_MEMORY_R8G8B8A8, pixels, std::size_t{icon.width} * 4));
      gtk_about_dialog_set_logo(d, GDK_PAINTABLE(logo.get()));
#else
      auto logo = glib::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
          pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
          static_cast<int>(icon.height), static_cast<int>(icon.width) * 4));
      gtk_about_dialog_set_logo(d, logo.get());
#endif
    }
#ifdef VELLUMO_GTK4
    // Closing only hides the dialog, so the next call shows the same window.
    gtk_window_set_hide_on_close(dialog.get(), TRUE);
#else
    // Its close button answers with a response, the window manager's with a delete event: both
    // only hide it. The connections are the dialog's own and go with it.
    g_signal_connect(about, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    g_signal_connect(about, "response", G_CALLBACK(gtk_widget_hide), nullptr);
#endif
    gtk_window_set_application(dialog.get(), app);
  }
  gtk_window_present(dialog.get());
}

}  // namespace vellumo::shell::gtk
