#include "shell/gtk/window/key_bindings.h"

#include <memory>
#include <utility>

namespace vellumo::shell::gtk {

std::string accelerator_text(bool primary, bool control, bool shift, bool alt,
                             std::string_view key) {
  std::string out;
  if (primary)
    out += "<Primary>";
  if (control)
    out += "<Control>";
  if (shift)
    out += "<Shift>";
  if (alt)
    out += "<Alt>";
  out += key;
  return out;
}

#ifdef VELLUMO_GTK4

namespace {

gboolean run_binding(GtkWidget*, GVariant*, gpointer data) {
  return static_cast<KeyBinding*>(data)->run() ? TRUE : FALSE;
}

}  // namespace

void install_keys(GtkWindow* window, KeyPhase phase, std::vector<KeyBinding> keys) {
  GtkEventController* controller = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(
      controller, phase == KeyPhase::BeforePage ? GTK_PHASE_CAPTURE : GTK_PHASE_BUBBLE);
  for (KeyBinding& key : keys) {
    GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(key.accelerator.c_str());
    if (trigger == nullptr)
      continue;
    GtkShortcutAction* action =
        gtk_callback_action_new(run_binding, new KeyBinding(std::move(key)),
                                [](gpointer data) { delete static_cast<KeyBinding*>(data); });
    // The controller takes the shortcut, which takes the trigger and the action.
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(controller),
                                         gtk_shortcut_new(trigger, action));
  }
  // The window owns the controller, and with it every binding.
  gtk_widget_add_controller(GTK_WIDGET(window), controller);
}

#else

namespace {

struct ParsedBinding {
  guint key = 0;  // lower case
  GdkModifierType modifiers{};
  KeyBinding binding;
};

using ParsedBindings = std::vector<ParsedBinding>;

// A key as bindings compare it, read once per press.
struct PressedKey {
  guint keyval = 0;              // lower case
  guint translated = 0;          // lower case, from the keymap without the consumed modifiers
  GdkModifierType state{};       // the event's modifiers that accelerators use
  GdkModifierType unconsumed{};  // those the keymap did not use up for the key's symbol
};

PressedKey read_press(GdkEventKey* event) {
  const GdkModifierType mask = gtk_accelerator_get_default_mod_mask();
  guint translated = 0;
  GdkModifierType consumed{};
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  if (!gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode,
                                           static_cast<GdkModifierType>(event->state), event->group,
                                           &translated, nullptr, nullptr, &consumed)) {
    translated = event->keyval;
  }
  return PressedKey{gdk_keyval_to_lower(event->keyval), gdk_keyval_to_lower(translated),
                    static_cast<GdkModifierType>(event->state & mask),
                    static_cast<GdkModifierType>(event->state & ~consumed & mask)};
}

// A key with Shift arrives either as its shifted symbol with Shift consumed (Control and "plus"
// typed as Control+Shift+"=") or as the capital letter with Shift still in the state (Control and
// Shift and "R"): either reading of the modifiers matches.
bool matches(const ParsedBinding& b, const PressedKey& key) {
  if (key.translated != b.key && key.keyval != b.key)
    return false;
  return key.state == b.modifiers || key.unconsumed == b.modifiers;
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  const PressedKey key = read_press(event);
  for (ParsedBinding& b : *static_cast<ParsedBindings*>(data)) {
    if (matches(b, key) && b.binding.run())
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void install_keys(GtkWindow* window, KeyPhase phase, std::vector<KeyBinding> keys) {
  auto parsed = std::make_unique<ParsedBindings>();
  for (KeyBinding& key : keys) {
    guint keyval = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(key.accelerator.c_str(), &keyval, &modifiers);
    if (keyval == 0)
      continue;
    parsed->push_back(ParsedBinding{gdk_keyval_to_lower(keyval), modifiers, std::move(key)});
  }
  // Before the window's own handling, which gives the key to the focused widget; or after it,
  // where only keys that no widget took arrive. The window owns the connection and its bindings:
  // both go when it is destroyed.
  g_signal_connect_data(
      window, "key-press-event", G_CALLBACK(on_key_press), parsed.release(),
      [](gpointer data, GClosure*) { delete static_cast<ParsedBindings*>(data); },
      phase == KeyPhase::AfterPage ? G_CONNECT_AFTER : static_cast<GConnectFlags>(0));
}

#endif

}  // namespace vellumo::shell::gtk
