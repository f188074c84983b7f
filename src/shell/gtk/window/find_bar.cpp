#include "shell/gtk/window/find_bar.h"

#include <string>

namespace vellumo::shell::gtk {
namespace {

constexpr guint32 kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

}  // namespace

FindBar::FindBar(WebKitWebView* view)
    : view_(glib::GObjectPtr<WebKitWebView>::ref(view)),
      bar_(glib::GObjectPtr<GtkSearchBar>::ref(GTK_SEARCH_BAR(gtk_search_bar_new()))) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  entry_ = gtk_search_entry_new();
  gtk_widget_set_size_request(entry_, 280, -1);
  g_object_set(entry_, "placeholder-text", "Auf der Seite suchen", nullptr);
  tk::set_accessible_name(entry_, "Auf der Seite suchen");
  label_ = gtk_label_new("");
  tk::add_class(label_, "dim-label");
  // A close button of the bar's own, not the search bar's, so that it has a German name.
  GtkWidget* close = tk::icon_button("window-close-symbolic");
  tk::add_class(close, "flat");
  gtk_widget_set_tooltip_text(close, "Suche schließen");
  tk::set_accessible_name(close, "Suche schließen");
  gtk_widget_set_hexpand(label_, TRUE);
  gtk_label_set_xalign(GTK_LABEL(label_), 0.0F);
  tk::box_append(row, entry_);
  tk::box_append(row, label_);
  tk::box_append(row, close);
  tk::set_child(GTK_WIDGET(bar_.get()), row);
#ifdef VELLUMO_GTK4
  gtk_search_bar_connect_entry(bar_.get(), GTK_EDITABLE(entry_));
#else
  gtk_search_bar_connect_entry(bar_.get(), GTK_ENTRY(entry_));
#endif
  gtk_search_bar_set_show_close_button(bar_.get(), FALSE);

  // Shift+Enter steps back; the entry itself knows only Enter. GTK 3 hands keys to the focused
  // widget's own handler, not to its controllers' capture phase: there the entry's signal, which
  // runs before the entry's handling, takes the key.
#ifdef VELLUMO_GTK4
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(entry_, keys);
#endif

  WebKitFindController* finder = webkit_web_view_get_find_controller(view);
  signals_.emplace_back(entry_, "search-changed", G_CALLBACK(on_search_changed), this);
  signals_.emplace_back(entry_, "activate", G_CALLBACK(on_activate), this);
  signals_.emplace_back(entry_, "next-match", G_CALLBACK(on_next_match), this);
  signals_.emplace_back(entry_, "previous-match", G_CALLBACK(on_previous_match), this);
#ifdef VELLUMO_GTK4
  signals_.emplace_back(keys, "key-pressed", G_CALLBACK(on_entry_key), this);
#else
  signals_.emplace_back(entry_, "key-press-event", G_CALLBACK(on_entry_key_event), this);
#endif
  signals_.emplace_back(close, "clicked", G_CALLBACK(on_close), this);
  signals_.emplace_back(bar_.get(), "notify::search-mode-enabled", G_CALLBACK(on_mode_changed),
                        this);
  signals_.emplace_back(finder, "counted-matches", G_CALLBACK(on_counted), this);
}

bool FindBar::is_open() const {
  return gtk_search_bar_get_search_mode(bar_.get()) != FALSE;
}

std::string FindBar::label_text() const {
  return gtk_label_get_text(GTK_LABEL(label_));
}

void FindBar::open() {
  const bool was_open = is_open();
#ifdef VELLUMO_GTK3
  gtk_widget_set_visible(widget(), TRUE);
#endif
  gtk_search_bar_set_search_mode(bar_.get(), TRUE);
  // Closing took the marks away: the text still in the entry is looked for again.
  if (!was_open)
    on_search_changed(GTK_SEARCH_ENTRY(entry_), this);
  gtk_widget_grab_focus(entry_);
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

void FindBar::step(bool forward) {
  if (!is_open()) {
    open();
    return;
  }
  if (!status_.searching)
    return;
  WebKitFindController* finder = webkit_web_view_get_find_controller(view_.get());
  if (forward)
    webkit_find_controller_search_next(finder);
  else
    webkit_find_controller_search_previous(finder);
  show_status(browser::find_moved(status_, forward));
}

void FindBar::show_status(browser::FindStatus status) {
  status_ = status;
  gtk_label_set_text(GTK_LABEL(label_), browser::find_label(status_).c_str());
}

void FindBar::on_search_changed(GtkSearchEntry* entry, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  const std::string text = tk::entry_text(GTK_WIDGET(entry));
  WebKitFindController* finder = webkit_web_view_get_find_controller(bar->view_.get());
  bar->show_status(browser::find_started(!text.empty()));
  if (text.empty()) {
    webkit_find_controller_search_finish(finder);
    return;
  }
  webkit_find_controller_search(finder, text.c_str(), kFindOptions, G_MAXUINT);
  webkit_find_controller_count_matches(finder, text.c_str(), kFindOptions, G_MAXUINT);
}

void FindBar::on_close(GtkButton*, gpointer self) {
  gtk_search_bar_set_search_mode(static_cast<FindBar*>(self)->bar_.get(), FALSE);
}

void FindBar::on_activate(GtkSearchEntry*, gpointer self) {
  static_cast<FindBar*>(self)->step(true);
}

void FindBar::on_next_match(GtkSearchEntry*, gpointer self) {
  static_cast<FindBar*>(self)->step(true);
}

void FindBar::on_previous_match(GtkSearchEntry*, gpointer self) {
  static_cast<FindBar*>(self)->step(false);
}

gboolean FindBar::on_entry_key(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                               gpointer self) {
  const bool enter = keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter;
  if (!enter || (state & GDK_SHIFT_MASK) == 0)
    return FALSE;
  static_cast<FindBar*>(self)->step(false);
  return TRUE;
}

#ifdef VELLUMO_GTK3
gboolean FindBar::on_entry_key_event(GtkWidget*, GdkEventKey* event, gpointer self) {
  return on_entry_key(nullptr, event->keyval, event->hardware_keycode,
                      static_cast<GdkModifierType>(event->state), self);
}
#endif

void FindBar::on_counted(WebKitFindController* finder, guint count, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  // A count for text the entry no longer holds is of no use.
  const char* counted = webkit_find_controller_get_search_text(finder);
  const std::string text = tk::entry_text(bar->entry_);
  if (counted == nullptr || text != counted)
    return;
  bar->show_status(browser::find_counted(bar->status_, count));
}

// Closed by Esc, its close button or the window: the marks go from the page, and the keyboard goes
// back to the page, where it was before.
void FindBar::on_mode_changed(GObject*, GParamSpec*, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  if (bar->is_open())
    return;
#ifdef VELLUMO_GTK3
  gtk_widget_set_visible(bar->widget(), FALSE);
#endif
  webkit_find_controller_search_finish(webkit_web_view_get_find_controller(bar->view_.get()));
  // After the bar has finished closing, which otherwise hands the focus on by itself.
  bar->refocus_ = glib::Source(g_idle_add(
      [](gpointer self) -> gboolean {
        auto* bar = static_cast<FindBar*>(self);
        gtk_widget_grab_focus(GTK_WIDGET(bar->view_.get()));
        return G_SOURCE_REMOVE;
      },
      bar));
}

}  // namespace vellumo::shell::gtk
