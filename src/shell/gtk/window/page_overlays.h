#pragma once
// The small indicators over a window's page area, drawn by GTK on the page's overlay so that the
// page's layout never moves for them: a thin line over the top while the main frame loads, the
// target of the link under the pointer at the bottom left, and a bubble at the top right that
// shows a changed zoom level with a button back to 100 %, going by itself after a while. The line
// and the link's target let every press through to the page; none of them takes the keyboard
// focus. Main thread only.

#include <functional>
#include <vector>

#include "core/browser/zoom_steps.h"
#include "glib_owners/owners.h"
#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {

class PageOverlays {
 public:
  // Adds the indicators, hidden, to `overlay`, whose child shows `view`. The link's target stays
  // above `lower_strip` (the download strip over the lower edge) while that shows. `reset_zoom`
  // runs on the bubble's button; it sets the level of every window and so calls
  // zoom_level_changed.
  PageOverlays(GtkOverlay* overlay, WebKitWebView* view, GtkWidget* lower_strip,
               std::function<void()> reset_zoom);
  PageOverlays(const PageOverlays&) = delete;
  PageOverlays& operator=(const PageOverlays&) = delete;
  ~PageOverlays();

  // A person asked this window for a zoom change that took every window from `before` to
  // `after`: this window's bubble says so, if the request calls for it.
  void zoom_requested(double before, double after, browser::ZoomChange change);
  // The level of every window is now `level`: a bubble that shows says the new level.
  void zoom_level_changed(double level);

 private:
  static void on_load_progress(WebKitWebView* view, GParamSpec* property, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_mouse_target(WebKitWebView* view, WebKitHitTestResult* hit, guint modifiers,
                              gpointer self);
  static void on_reset(GtkButton* button, gpointer self);
  static gboolean on_bubble_time(gpointer self);
#ifdef VELLUMO_GTK4
  static void on_view_left(GtkEventControllerMotion* motion, gpointer self);
  static void on_bubble_entered(GtkEventControllerMotion* motion, double x, double y,
                                gpointer self);
  static void on_bubble_left(GtkEventControllerMotion* motion, gpointer self);
#else
  static gboolean on_view_left(GtkWidget* view, GdkEventCrossing* event, gpointer self);
  static gboolean on_bubble_crossing(GtkWidget* bubble, GdkEventCrossing* event, gpointer self);
#endif

  void update_load_line();
  void show_link(const char* uri);
  void show_bubble(double level);
  void pointer_in_bubble(bool inside);

  glib::GObjectPtr<GtkCssProvider> style_;  // over the theme while this window's line exists
  glib::GObjectPtr<GtkOverlay> overlay_;
  glib::GObjectPtr<WebKitWebView> view_;
  glib::GObjectPtr<GtkWidget> lower_strip_;
  glib::GObjectPtr<GtkWidget> line_;
  glib::GObjectPtr<GtkWidget> link_;
  GtkWidget* link_text_ = nullptr;  // owned by link_
  glib::GObjectPtr<GtkWidget> bubble_;
  GtkWidget* bubble_level_ = nullptr;  // owned by the bubble
  std::function<void()> reset_zoom_;
  bool pointer_in_bubble_ = false;
  // Hides the bubble when it runs out; none while the bubble is hidden or under the pointer.
  glib::Source bubble_timer_;
  std::vector<glib::SignalConnection> signals_;
};

}  // namespace vellumo::shell::gtk
