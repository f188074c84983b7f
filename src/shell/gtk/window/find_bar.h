#pragma once
// The find bar of a window: a search entry above the page that finds the entry's text in the page
// as it is typed (without regard to case, wrapping around at the end), steps through the matches
// and says how many there are. Main thread only.

#include <vector>

#include "core/browser/find_status.h"
#include "glib_owners/owners.h"
#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {

class FindBar {
 public:
  explicit FindBar(WebKitWebView* view);
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // The bar, hidden until opened; the window places it above the page. GTK 3 counts a closed
  // search bar's width in the window's minimum, so there the bar is hidden while closed.
  GtkWidget* widget() const { return GTK_WIDGET(bar_.get()); }
  // Shows the bar with the keyboard focus in its entry, the text there selected.
  void open();
  // The next or the previous match; opens the bar first when it is closed.
  void step(bool forward);
  bool is_open() const;
  // What the label says ("3 von 12", "Keine Treffer" or nothing).
  std::string label_text() const;

 private:
  static void on_search_changed(GtkSearchEntry* entry, gpointer self);
  static void on_activate(GtkSearchEntry* entry, gpointer self);
  static void on_close(GtkButton* button, gpointer self);
  static void on_next_match(GtkSearchEntry* entry, gpointer self);
  static void on_previous_match(GtkSearchEntry* entry, gpointer self);
  static void on_mode_changed(GObject* bar, GParamSpec* spec, gpointer self);
  static void on_counted(WebKitFindController* finder, guint count, gpointer self);
#ifdef VELLUMO_GTK3
  static gboolean on_entry_key_event(GtkWidget* entry, GdkEventKey* event, gpointer self);
#endif
  static gboolean on_entry_key(GtkEventControllerKey* keys, guint keyval, guint keycode,
                               GdkModifierType state, gpointer self);
  void show_status(browser::FindStatus status);

  glib::GObjectPtr<WebKitWebView> view_;
  glib::GObjectPtr<GtkSearchBar> bar_;
  GtkWidget* entry_ = nullptr;  // owned by the bar
  GtkWidget* label_ = nullptr;  // owned by the bar
  browser::FindStatus status_;
  glib::Source refocus_;  // gives the page the keyboard back once the bar has closed
  // Last: disconnected before anything above goes.
  std::vector<glib::SignalConnection> signals_;
};

}  // namespace vellumo::shell::gtk
