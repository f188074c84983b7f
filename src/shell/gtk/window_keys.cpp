/*
 * Wires a window's keyboard shortcuts, mouse back and forward buttons, and Control plus wheel zoom
 * to browser commands, and runs those commands on a window record. add_window_keys installs two
 * shortcut controllers, one click gesture and one scroll controller on the GTK window. Every path
 * ends in run_browser_command, which picks the find bar, the shared zoom level, reload, history,
 * full screen or printing. Zoom changes go through the core's single level rather than the view,
 * so every window shares it.
 */
#include "shell/gtk/window_keys.h"

#include <optional>
#include <string>

#include "core/browser/reload_target.h"
#include "core/browser/zoom_steps.h"
#include "shell/gtk/app_core.h"
#include "shell/gtk/find_bar.h"
#include "shell/gtk/print.h"
#include "shell/gtk/window_record.h"

namespace vellumo::shell::gtk {
namespace {

using browser::BrowserCommand;

// A key's command and the window it belongs to. The window's controllers hold it; they go with
// the window, which the record outlives.
struct KeyTarget {
  WindowRecord* record;
  BrowserCommand command;
};

// A key can still arrive after the destroy signal has marked the record; FALSE then leaves the key
// unhandled and runs no command.
gboolean on_key(GtkWidget*, GVariant*, gpointer data) {
  auto* target = static_cast<KeyTarget*>(data);
  if (target->record->destroyed)
    return FALSE;
  run_browser_command(*target->record, target->command);
  return TRUE;
}

// Builds GTK's trigger syntax from the modifier flags and the key name, always in the order
// Control, Shift, Alt. For example, control and shift with key "F" give "<Control><Shift>F".
std::string trigger_text(const browser::BrowserKey& key) {
  std::string out;
  if (key.control)
    out += "<Control>";
  if (key.shift)
    out += "<Shift>";
  if (key.alt)
    out += "<Alt>";
  out += key.key;
  return out;
}

// Bubble phase lets the focused web view see a key before this controller does. Capture phase runs
// the controller before the event reaches the page.
void add_shortcut_controller(WindowRecord& r, browser::KeyTiming timing,
                             GtkPropagationPhase phase) {
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(keys, phase);
  for (const browser::BrowserKey& key : browser::browser_keys()) {
    if (key.timing != timing)
      continue;
    GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(trigger_text(key).c_str());
    // A key whose text GTK cannot parse is skipped; the other shortcuts are still added.
    if (trigger == nullptr)
      continue;
    GtkShortcutAction* action =
        gtk_callback_action_new(on_key, new KeyTarget{&r, key.command},
                                [](gpointer data) { delete static_cast<KeyTarget*>(data); });
    // The controller takes the shortcut, which takes the trigger and the action.
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                         gtk_shortcut_new(trigger, action));
  }
  gtk_widget_add_controller(GTK_WIDGET(r.window.get()), keys);
}

// No page while the web content process has ended or nothing has committed, and none when the
// committed URL does not parse.
std::optional<url::Url> shown_page(const WindowRecord& r) {
  if (r.process_ended || r.committed_url.empty())
    return std::nullopt;
  auto parsed = url::parse(r.committed_url);
  return parsed ? std::optional<url::Url>(std::move(parsed.value())) : std::nullopt;
}

void reload(WindowRecord& r, bool bypass_cache) {
  // The offline page is never reloaded as it is: its retry runs, as if its button was pressed.
  if (std::optional<std::string> instead = browser::reload_instead(shown_page(r))) {
    // Marking the load as the program's own lets the navigation decision treat it as a main-frame
    // load.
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
  r.core->set_zoom_level(browser::changed_zoom(r.core->zoom_level(), change));
}

// Button 0 on the gesture means it listens to every button, so this filter picks out 8 and 9
// itself.
void on_button(GtkGestureClick* gesture, int, double, double, gpointer data) {
  auto& r = *static_cast<WindowRecord*>(data);
  const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
  // Buttons 8 and 9 are the mouse's back and forward buttons (X11 numbering, which GDK keeps).
  if (button != 8 && button != 9)
    return;
  // Claiming the sequence keeps other handlers, including the page, from also acting on the press.
  gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
  run_browser_command(r, button == 8 ? BrowserCommand::Back : BrowserCommand::Forward);
}

gboolean on_scroll(GtkEventControllerScroll* scroll, double, double dy, gpointer data) {
  auto& r = *static_cast<WindowRecord*>(data);
  const GdkModifierType state =
      gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(scroll));
  // Without Control, or with no vertical movement, FALSE lets the wheel scroll the page as usual.
  if ((state & GDK_CONTROL_MASK) == 0 || dy == 0)
    return FALSE;
  // Away from the user (up) enlarges, as in every browser.
  change_zoom(r, dy < 0 ? browser::ZoomChange::In : browser::ZoomChange::Out);
  return TRUE;
}

}  // namespace

void add_window_keys(WindowRecord& r) {
  add_shortcut_controller(r, browser::KeyTiming::PageFirst, GTK_PHASE_BUBBLE);
  add_shortcut_controller(r, browser::KeyTiming::BeforePage, GTK_PHASE_CAPTURE);

  GtkWidget* window = GTK_WIDGET(r.window.get());
  GtkGesture* buttons = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(buttons), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(buttons), GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(window, GTK_EVENT_CONTROLLER(buttons));
  r.signals.emplace_back(buttons, "pressed", G_CALLBACK(on_button), &r);

  GtkEventController* wheel =
      gtk_event_controller_scroll_new(static_cast<GtkEventControllerScrollFlags>(
          GTK_EVENT_CONTROLLER_SCROLL_VERTICAL | GTK_EVENT_CONTROLLER_SCROLL_DISCRETE));
  gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(window, wheel);
  r.signals.emplace_back(wheel, "scroll", G_CALLBACK(on_scroll), &r);
}

void run_browser_command(WindowRecord& r, BrowserCommand command) {
  WebKitWebView* view = r.view.get();
  switch (command) {
    case BrowserCommand::Find:
      r.find_bar->open();
      return;
    case BrowserCommand::FindNext:
    case BrowserCommand::FindPrevious:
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
    // The view is asked first, so a step past either end of the history does nothing.
    case BrowserCommand::Back:
      if (webkit_web_view_can_go_back(view))
        webkit_web_view_go_back(view);
      return;
    case BrowserCommand::Forward:
      if (webkit_web_view_can_go_forward(view))
        webkit_web_view_go_forward(view);
      return;
    case BrowserCommand::ToggleFullScreen:
      if (gtk_window_is_fullscreen(r.window.get()))
        gtk_window_unfullscreen(r.window.get());
      else
        gtk_window_fullscreen(r.window.get());
      return;
    case BrowserCommand::Print:
      return print_page(r);
  }
}

}  // namespace vellumo::shell::gtk
