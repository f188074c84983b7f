#pragma once
// At most one web view made ahead of the next window, its web content process already started, so
// that a new window does not wait for the engine to launch one (most of a new window's time).
//
// The spare belongs to no window and loads nothing: its process is started by a script of the
// shell's own in the view's empty initial document, which leaves no entry in the session history
// and asks nothing of the service. It is made at low priority once a page has finished loading
// and none is ready, so it never competes with a page the person waits for; it goes when the
// desktop reports memory pressure (and is not made again for a while) and when the program ends.
// A window that takes it wires it exactly as a view made for it: it came from the same maker.
// The start makes the first spare at once, before the menu and the main window, so that the main
// window's web content process starts while the program builds the window around it.
// VELLUMO_SPARE_VIEW=off in the environment keeps the program from making one.
//
// Main thread only.

#include <chrono>
#include <optional>
#include <vector>

#include "glib_owners/owners.h"
#include "shell/gtk/window/web_view_factory.h"

namespace vellumo::shell::gtk {

class AppCore;

class SpareView {
 public:
  explicit SpareView(AppCore& core);
  SpareView(const SpareView&) = delete;
  SpareView& operator=(const SpareView&) = delete;

  // Makes one now, unless one is ready or the environment says no.
  void make_now();
  // A window's page has finished loading: a spare is made when the loop is next idle, unless one
  // is ready or on its way, or memory is short.
  void page_loaded();
  // The spare, for a window whose view has these settings; nothing when none is ready (the window
  // makes its own view then).
  std::optional<MadeView> take(bool devtools);
  // No spare from now on: the program is ending.
  void close();

 private:
  using Clock = std::chrono::steady_clock;
  static gboolean on_idle(gpointer self);
  static void on_low_memory(GMemoryMonitor*, GMemoryMonitorWarningLevel, gpointer self);

  AppCore& core_;
  bool wanted_ = true;
  std::optional<MadeView> ready_;
  glib::Source making_;
  // After a warning of low memory no spare is made before this time.
  Clock::time_point held_off_until_{};
  glib::GObjectPtr<GMemoryMonitor> monitor_;
  std::vector<glib::SignalConnection> signals_;
};

}  // namespace vellumo::shell::gtk
