#include "shell/gtk/navigation/new_window_gate.h"

#include "shell/gtk/support/toolkit.h"
#include "shell/gtk/window/window_record.h"

namespace vellumo::shell::gtk {
namespace {

// A modifier alone is no activation in browsers, nor is Esc, which only ever takes something away.
bool activates(GdkEvent* event) {
#ifdef VELLUMO_GTK4
  switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
    case GDK_TOUCH_BEGIN:
      return true;
    case GDK_KEY_PRESS:
      return !gdk_key_event_is_modifier(event) && gdk_key_event_get_keyval(event) != GDK_KEY_Escape;
    default:
      return false;
  }
#else
  switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_TOUCH_BEGIN:
      return true;
    case GDK_KEY_PRESS:
      return event->key.is_modifier == 0 && event->key.keyval != GDK_KEY_Escape;
    default:
      return false;
  }
#endif
}

gboolean on_event(GtkWidget*, GdkEvent* event, gpointer data) {
  if (activates(event))
    browser::note_press(static_cast<WindowRecord*>(data)->activation,
                        browser::UserActivation::Clock::now());
  return GDK_EVENT_PROPAGATE;
}

}  // namespace

void watch_presses(WindowRecord& r) {
#ifdef VELLUMO_GTK4
  GtkEventController* legacy = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(GTK_WIDGET(r.window.get()), legacy);
  r.signals.emplace_back(legacy, "event", G_CALLBACK(on_event), &r);
#else
  // Keys reach the window before any widget in it; presses go to the widget under the pointer
  // first, and the web view's own handling would take them for the page.
  r.signals.emplace_back(r.window.get(), "key-press-event", G_CALLBACK(on_event), &r);
  r.signals.emplace_back(r.view.get(), "button-press-event", G_CALLBACK(on_event), &r);
  r.signals.emplace_back(r.view.get(), "touch-event", G_CALLBACK(on_event), &r);
#endif
}

bool grant_new_window(WindowRecord& r) {
  return browser::take_for_new_window(r.activation, browser::UserActivation::Clock::now());
}

}  // namespace vellumo::shell::gtk
