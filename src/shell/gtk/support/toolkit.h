#pragma once
// The toolkit and the engine this build is made for, GTK 4 with WebKitGTK 6.0 or GTK 3 with
// WebKitGTK 4.1, and the calls whose shape differs between the two. Everything of the shell
// includes the toolkit and the engine through this header only, so that every other file is
// written once for both. Main thread only, like the toolkit itself.

#include <gtk/gtk.h>

#if GTK_MAJOR_VERSION >= 4
#include <webkit/webkit.h>
#define VELLUMO_GTK4 1
#else
#include <webkit2/webkit2.h>
#define VELLUMO_GTK3 1
#endif

#include "glib_owners/owners.h"

namespace vellumo::shell::gtk {

// The engine's list of its features: counted, but never shared here, so it has one owner.
using FeatureListPtr = glib::Unique<WebKitFeatureList, webkit_feature_list_unref>;

// What the engine keeps website data, downloads and processes in: a network session in WebKitGTK
// 6.0, a web context of its own in 4.1 (there the default context cannot take other folders).
#ifdef VELLUMO_GTK4
using EngineSession = WebKitNetworkSession;
#else
using EngineSession = WebKitWebContext;
#endif

namespace tk {

// The engine's process-wide parts (schemes, spell checking) of the views made on `session`.
inline WebKitWebContext* web_context_of(EngineSession* session) {
#ifdef VELLUMO_GTK4
  (void)session;
  return webkit_web_context_get_default();
#else
  return session;
#endif
}

// The construct property that puts a new web view on a session.
inline constexpr const char* kViewSessionProperty =
#ifdef VELLUMO_GTK4
    "network-session";
#else
    "web-context";
#endif

// Starts the toolkit; false without a display.
inline bool init() {
#ifdef VELLUMO_GTK4
  return gtk_init_check() != FALSE;
#else
  return gtk_init_check(nullptr, nullptr) != FALSE;
#endif
}

// GTK 3 shows no widget unless asked; GTK 4 shows every widget unless hidden. Each call below that
// puts a child in place shows it, so that both draw what the code builds.
inline void shown(GtkWidget* child) {
#ifdef VELLUMO_GTK3
  gtk_widget_show(child);
#else
  (void)child;
#endif
}

inline void box_append(GtkWidget* box, GtkWidget* child) {
#ifdef VELLUMO_GTK4
  gtk_box_append(GTK_BOX(box), child);
#else
  gtk_box_pack_start(GTK_BOX(box), child, FALSE, TRUE, 0);
  shown(child);
#endif
}

inline void box_remove(GtkWidget* box, GtkWidget* child) {
#ifdef VELLUMO_GTK4
  gtk_box_remove(GTK_BOX(box), child);
#else
  gtk_container_remove(GTK_CONTAINER(box), child);
#endif
}

// Puts `child` right after `previous` (first when null), adding it when it has no parent yet.
inline void box_place_after(GtkWidget* box, GtkWidget* child, GtkWidget* previous) {
#ifdef VELLUMO_GTK4
  if (gtk_widget_get_parent(child) == nullptr)
    gtk_box_insert_child_after(GTK_BOX(box), child, previous);
  else
    gtk_box_reorder_child_after(GTK_BOX(box), child, previous);
#else
  if (gtk_widget_get_parent(child) == nullptr)
    box_append(box, child);
  int position = 0;
  if (previous != nullptr) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_INT);
    gtk_container_child_get_property(GTK_CONTAINER(box), previous, "position", &value);
    position = g_value_get_int(&value) + 1;
    g_value_unset(&value);
  }
  gtk_box_reorder_child(GTK_BOX(box), child, position);
#endif
}

// The one child of a window, an overlay, a revealer or a search bar.
inline void set_child(GtkWidget* parent, GtkWidget* child) {
#ifdef VELLUMO_GTK4
  if (GTK_IS_WINDOW(parent))
    gtk_window_set_child(GTK_WINDOW(parent), child);
  else if (GTK_IS_OVERLAY(parent))
    gtk_overlay_set_child(GTK_OVERLAY(parent), child);
  else if (GTK_IS_REVEALER(parent))
    gtk_revealer_set_child(GTK_REVEALER(parent), child);
  else if (GTK_IS_SEARCH_BAR(parent))
    gtk_search_bar_set_child(GTK_SEARCH_BAR(parent), child);
#else
  gtk_container_add(GTK_CONTAINER(parent), child);
  shown(child);
#endif
}

inline void overlay_add(GtkOverlay* overlay, GtkWidget* child) {
  gtk_overlay_add_overlay(overlay, child);
  shown(child);
}

inline void overlay_remove(GtkOverlay* overlay, GtkWidget* child) {
#ifdef VELLUMO_GTK4
  gtk_overlay_remove_overlay(overlay, child);
#else
  gtk_container_remove(GTK_CONTAINER(overlay), child);
#endif
}

// Lets every press and every move of the pointer over `child`, an overlay's child, through to what
// lies below it, as if it were not there.
inline void overlay_pass_through(GtkOverlay* overlay, GtkWidget* child) {
#ifdef VELLUMO_GTK4
  (void)overlay;
  gtk_widget_set_can_target(child, FALSE);
#else
  gtk_overlay_set_overlay_pass_through(overlay, child, TRUE);
#endif
}

// Whether Tab and the toolkit's own focus moves may give `widget` the keyboard focus.
inline void set_focusable(GtkWidget* widget, bool focusable) {
#ifdef VELLUMO_GTK4
  gtk_widget_set_focusable(widget, focusable ? TRUE : FALSE);
#else
  gtk_widget_set_can_focus(widget, focusable ? TRUE : FALSE);
#endif
}

// A style sheet of the program's own, from `css`.
inline glib::GObjectPtr<GtkCssProvider> css_provider(const char* css) {
  auto provider = glib::GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
#ifdef VELLUMO_GTK4
  gtk_css_provider_load_from_data(provider.get(), css, -1);
#else
  gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
#endif
  return provider;
}

// Puts `provider` over the theme for every widget of the default display, until removed.
inline void add_display_style(GtkCssProvider* provider) {
#ifdef VELLUMO_GTK4
  gtk_style_context_add_provider_for_display(gdk_display_get_default(),
                                             GTK_STYLE_PROVIDER(provider),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
#else
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
#endif
}

inline void remove_display_style(GtkCssProvider* provider) {
#ifdef VELLUMO_GTK4
  gtk_style_context_remove_provider_for_display(gdk_display_get_default(),
                                                GTK_STYLE_PROVIDER(provider));
#else
  gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(),
                                               GTK_STYLE_PROVIDER(provider));
#endif
}

inline void add_class(GtkWidget* widget, const char* name) {
#ifdef VELLUMO_GTK4
  gtk_widget_add_css_class(widget, name);
#else
  gtk_style_context_add_class(gtk_widget_get_style_context(widget), name);
#endif
}

inline void remove_class(GtkWidget* widget, const char* name) {
#ifdef VELLUMO_GTK4
  gtk_widget_remove_css_class(widget, name);
#else
  gtk_style_context_remove_class(gtk_widget_get_style_context(widget), name);
#endif
}

inline GtkWidget* icon_button(const char* icon_name) {
#ifdef VELLUMO_GTK4
  return gtk_button_new_from_icon_name(icon_name);
#else
  return gtk_button_new_from_icon_name(icon_name, GTK_ICON_SIZE_BUTTON);
#endif
}

inline void label_wrap(GtkWidget* label) {
#ifdef VELLUMO_GTK4
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
#else
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
#endif
}

// What a screen reader says for a control that shows an icon or a hint, not a text of its own.
inline void set_accessible_name(GtkWidget* widget, const char* name) {
#ifdef VELLUMO_GTK4
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
#else
  atk_object_set_name(gtk_widget_get_accessible(widget), name);
#endif
}

// The text of an entry (a search entry included).
inline const char* entry_text(GtkWidget* entry) {
#ifdef VELLUMO_GTK4
  return gtk_editable_get_text(GTK_EDITABLE(entry));
#else
  return gtk_entry_get_text(GTK_ENTRY(entry));
#endif
}

// Destroys a toplevel: its widgets and web views go, whoever else holds the object.
inline void destroy_window(GtkWindow* window) {
#ifdef VELLUMO_GTK4
  gtk_window_destroy(window);
#else
  gtk_widget_destroy(GTK_WIDGET(window));
#endif
}

inline void minimize(GtkWindow* window) {
#ifdef VELLUMO_GTK4
  gtk_window_minimize(window);
#else
  gtk_window_iconify(window);
#endif
}

inline void unminimize(GtkWindow* window) {
#ifdef VELLUMO_GTK4
  gtk_window_unminimize(window);
#else
  gtk_window_deiconify(window);
#endif
}

inline bool is_minimized(GtkWindow* window) {
#ifdef VELLUMO_GTK4
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface != nullptr && GDK_IS_TOPLEVEL(surface) &&
         (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
#else
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED) != 0;
#endif
}

inline bool is_fullscreen(GtkWindow* window) {
#ifdef VELLUMO_GTK4
  return gtk_window_is_fullscreen(window) != FALSE;
#else
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
#endif
}

// The size a widget was given, in logical pixels; 0 before it was first laid out.
inline int width_of(GtkWidget* widget) {
#ifdef VELLUMO_GTK4
  return gtk_widget_get_width(widget);
#else
  return gtk_widget_get_allocated_width(widget);
#endif
}

inline int height_of(GtkWidget* widget) {
#ifdef VELLUMO_GTK4
  return gtk_widget_get_height(widget);
#else
  return gtk_widget_get_allocated_height(widget);
#endif
}

}  // namespace tk
}  // namespace vellumo::shell::gtk
