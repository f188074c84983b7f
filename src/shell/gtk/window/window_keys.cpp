/*
 * Wires one window's browser commands to keys and mouse: add_window_keys installs the shared key
 * table's entries in two phases by their timing, plus capture handlers for the back and forward
 * buttons and Control with the wheel (GTK4 controllers on the window, GTK3 signals on the view).
 * Every path ends in run_browser_command, which hands each command to the find bar, the zoom
 * level, the view's history, reload, full screen or printing. The zoom level is one for all
 * windows and lives in the core; only the asking window's overlays hear of the request.
 */
#include "shell/gtk/window/window_keys.h"

#include <optional>
#include <string>
#include <vector>

#include "core/browser/reload_target.h"
#include "core/browser/zoom_steps.h"
#include "shell/gtk/app_core.h"
#include "shell/gtk/window/find_bar.h"
#include "shell/gtk/window/key_bindings.h"
#include "shell/gtk/window/print.h"
#include "shell/gtk/window/window_record.h"

namespace vellumo::shell::gtk {
namespace {

using browser::BrowserCommand;

// Only the table's keys of the given timing go into this set; each binding reports false, and does
// nothing, once the record is destroyed, and true after running its command.
void add_browser_keys(WindowRecord& r, browser::KeyTiming timing, KeyPhase phase) {
  std::vector<KeyBinding> keys;
  for (const browser::BrowserKey& key : browser::browser_keys()) {
    if (key.timing != timing)
      continue;
    // The bindings go with the window, which the record outlives.
    keys.push_back(KeyBinding{accelerator_text(false, key.control, key.shift, key.alt, key.key),
                              [record = &r, command = key.command] {
                                if (record->destroyed)
                                  return false;
                                run_browser_command(*record, command);
                                return true;
                              }});
  }
  install_keys(r.window.get(), phase, std::move(keys));
}

// No page counts as shown once the web content process has ended or before anything has committed,
// and an unparsable committed URL gives none too.
std::optional<url::Url> shown_page(const WindowRecord& r) {
  if (r.process_ended || r.committed_url.empty())
    return std::nullopt;
  auto parsed = url::parse(r.committed_url);
  return parsed ? std::optional<url::Url>(std::move(parsed.value())) : std::nullopt;
}

void reload(WindowRecord& r, bool bypass_cache) {
  // The offline page is never reloaded as it is: its retry runs, as if its button was pressed.
  if (std::optional<std::string> instead = browser::reload_instead(shown_page(r))) {
    // Set before the load starts, as load_for_program does for the program's own loads.
    r.program_navigation = *instead;
    webkit_web_view_load_uri(r.view.get(), instead->c_str());
    return;
  }
  if (bypass_cache)
    webkit_web_view_reload_bypass_cache(r.view.get());
  else
    webkit_web_view_reload(r.view.get());
}

void change_zoom(WindowRecord& r, browser::ZoomChange change) {
  // before is read from the core, as the level is shared; set_zoom_level applies after to every
  // window, which updates any bubble already showing, and only then does this window's bubble get
  // both levels.
  const double before = r.core->zoom_level();
  const double after = browser::changed_zoom(before, change);
  r.core->set_zoom_level(after);
  // Every window takes the level; only the one the person zoomed in says so.
  if (r.overlays)
    r.overlays->zoom_requested(before, after, change);
}

// Buttons 8 and 9 are the mouse's back and forward buttons (X11 numbering, which GDK keeps).
bool back_or_forward(WindowRecord& r, guint button) {
  // Any other button is left alone and goes on to the page.
  if (button != 8 && button != 9)
    return false;
  run_browser_command(r, button == 8 ? BrowserCommand::Back : BrowserCommand::Forward);
  return true;
}

// Away from the user (up) enlarges, as in every browser.
bool wheel_zoom(WindowRecord& r, GdkModifierType state, double dy) {
  // Without Control the wheel scrolls the page; a step of 0, such as a GTK3 left or right scroll,
  // changes nothing.
  if ((state & GDK_CONTROL_MASK) == 0 || dy == 0)
    return false;
  // Only the sign counts: a smooth delta of -0.3 zooms in by one step, just as a full notch up
  // does.
  change_zoom(r, dy < 0 ? browser::ZoomChange::In : browser::ZoomChange::Out);
  return true;
}

#ifdef VELLUMO_GTK4
void on_button(GtkGestureClick* gesture, int, double, double, gpointer data) {
  const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
  // Claiming the sequence keeps the press from reaching the view; other buttons stay unclaimed.
  if (back_or_forward(*static_cast<WindowRecord*>(data), button))
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
}

gboolean on_scroll(GtkEventControllerScroll* scroll, double, double dy, gpointer data) {
  const GdkModifierType state =
      gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(scroll));
  // TRUE ends the scroll in the capture phase, so the page does not also scroll.
  return wheel_zoom(*static_cast<WindowRecord*>(data), state, dy) ? TRUE : FALSE;
}
#else
// Before the web view's own handling, which would take the press or the wheel for the page.
gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  // Only single presses: GTK3 also sends double and triple press events, which return FALSE here
  // so that one press runs the command once.
  return event->type == GDK_BUTTON_PRESS &&
                 back_or_forward(*static_cast<WindowRecord*>(data), event->button)
             ? TRUE
             : FALSE;
}

gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  double dy = 0;
  // A notch counts as one step up or down; left and right leave dy at 0.
  if (event->direction == GDK_SCROLL_UP)
    dy = -1;
  else if (event->direction == GDK_SCROLL_DOWN)
    dy = 1;
  else if (event->direction == GDK_SCROLL_SMOOTH)
    dy = event->delta_y;
  const auto state = static_cast<GdkModifierType>(event->state);
  return wheel_zoom(*static_cast<WindowRecord*>(data), state, dy) ? TRUE : FALSE;
}
#endif

}  // namespace

void add_window_keys(WindowRecord& r) {
  add_browser_keys(r, browser::KeyTiming::PageFirst, KeyPhase::AfterPage);
  add_browser_keys(r, browser::KeyTiming::BeforePage, KeyPhase::BeforePage);

#ifdef VELLUMO_GTK4
  GtkWidget* window = GTK_WIDGET(r.window.get());
  GtkGesture* buttons = gtk_gesture_click_new();
  // Button 0 makes the gesture report every mouse button; on_button keeps only 8 and 9.
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(buttons), 0);
  // Capture phase: the window sees the press before the web view inside it does.
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(buttons), GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(window, GTK_EVENT_CONTROLLER(buttons));
  r.signals.emplace_back(buttons, "pressed", G_CALLBACK(on_button), &r);

  GtkEventController* wheel =
      gtk_event_controller_scroll_new(static_cast<GtkEventControllerScrollFlags>(
          GTK_EVENT_CONTROLLER_SCROLL_VERTICAL | GTK_EVENT_CONTROLLER_SCROLL_DISCRETE));
  gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(window, wheel);
  r.signals.emplace_back(wheel, "scroll", G_CALLBACK(on_scroll), &r);
#else
  GtkWidget* view = GTK_WIDGET(r.view.get());
  r.signals.emplace_back(view, "button-press-event", G_CALLBACK(on_button), &r);
  r.signals.emplace_back(view, "scroll-event", G_CALLBACK(on_scroll), &r);
#endif
}

void run_browser_command(WindowRecord& r, BrowserCommand command) {
  WebKitWebView* view = r.view.get();
  switch (command) {
    case BrowserCommand::Find:
      r.find_bar->open();
      return;
    case BrowserCommand::FindNext:
    case BrowserCommand::FindPrevious:
      // true steps to the next match, false to the previous one.
      r.find_bar->step(command == BrowserCommand::FindNext);
      return;
    case BrowserCommand::ZoomIn:
      return change_zoom(r, browser::ZoomChange::In);
    case BrowserCommand::ZoomOut:
      return change_zoom(r, browser::ZoomChange::Out);
    case BrowserCommand::ZoomReset:
      return change_zoom(r, browser::ZoomChange::Reset);
    case BrowserCommand::Reload:
    case BrowserCommand::ReloadBypassingCache:
      return reload(r, command == BrowserCommand::ReloadBypassingCache);
    case BrowserCommand::Back:
      // With no history this does nothing, yet button 8 is still taken from the page.
      if (webkit_web_view_can_go_back(view))
        webkit_web_view_go_back(view);
      return;
    case BrowserCommand::Forward:
      if (webkit_web_view_can_go_forward(view))
        webkit_web_view_go_forward(view);
      return;
    case BrowserCommand::ToggleFullScreen:
      // Goes by the window's current state, so the same key both enters and leaves full screen.
      if (tk::is_fullscreen(r.window.get()))
        gtk_window_unfullscreen(r.window.get());
      else
        gtk_window_fullscreen(r.window.get());
      return;
    case BrowserCommand::Print:
      // print_page makes a new print operation; request_print drops it while a dialog or a print
      // of this window is under way.
      return print_page(r);
  }
}

}  // namespace vellumo::shell::gtk
