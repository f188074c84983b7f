#pragma once
// Keys of a window and what they run, installed in one place for the menu's entries and the
// browser keys alike, so that who gets a key first (the page or the window) is decided here only.
// Main thread only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {

// GTK's accelerator text for a key and its modifiers: "<Primary>1", "<Control><Shift>r".
std::string accelerator_text(bool primary, bool control, bool shift, bool alt,
                             std::string_view key);

// A key in GTK's accelerator text, and what it runs; `run` returns whether it took the key.
struct KeyBinding {
  std::string accelerator;
  std::function<bool()> run;
};

enum class KeyPhase {
  // Before the focused widget: the page never sees the key.
  BeforePage,
  // After the focused widget: the web view claims every key for its page and hands back only the
  // keys the page left alone, which then run here. In a window without a web view: at once.
  AfterPage,
};

// Gives `window` the keys; they live as long as the window does. A binding whose accelerator GTK
// cannot parse is left out.
void install_keys(GtkWindow* window, KeyPhase phase, std::vector<KeyBinding> keys);

}  // namespace vellumo::shell::gtk
