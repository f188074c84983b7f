/*
 * Notes presses in a window as user activation, and lets a page's new-window request through only
 * by using such an activation up. Both sides use the same clock: on_event passes each press to
 * note_press, and grant_new_window calls take_for_new_window. Without watch_presses on a record,
 * no press is ever noted for it.
 */
#include "shell/gtk/new_window_gate.h"

#include <gtk/gtk.h>

#include "shell/gtk/window_record.h"

namespace vellumo::shell::gtk {
namespace {

// A modifier alone is no activation in browsers, nor is Esc, which only ever takes something away.
bool activates(GdkEvent* event) {
  switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
    case GDK_TOUCH_BEGIN:
      return true;
    case GDK_KEY_PRESS:
      return !gdk_key_event_is_modifier(event) && gdk_key_event_get_keyval(event) != GDK_KEY_Escape;
    default:
      return false;
  }
}

gboolean on_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
  if (activates(event))
    browser::note_press(static_cast<WindowRecord*>(data)->activation,
                        browser::UserActivation::Clock::now());
  // Propagating lets the page still receive every press; the handler only records it.
  return GDK_EVENT_PROPAGATE;
}

}  // namespace

void watch_presses(WindowRecord& r) {
  GtkEventController* legacy = gtk_event_controller_legacy_new();
  // The capture phase lets the window see each event before the web view handles it for the page.
  gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(GTK_WIDGET(r.window.get()), legacy);
  r.signals.emplace_back(legacy, "event", G_CALLBACK(on_event), &r);
}

bool grant_new_window(WindowRecord& r) {
  return browser::take_for_new_window(r.activation, browser::UserActivation::Clock::now());
}

}  // namespace vellumo::shell::gtk
