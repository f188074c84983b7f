#pragma once
// The keys and mouse buttons every browser window offers (find, zoom, reload, history, full
// screen), wired to one window of the shell. Main thread only.

#include "core/browser/browser_keys.h"

namespace vellumo::shell::gtk {

struct WindowRecord;

// Adds the window's controllers: the keys the page sees first after the page (in the bubble
// phase, as the engine hands back only the keys its page left alone), the others and the mouse's
// back and forward buttons and Control with the wheel before it.
void add_window_keys(WindowRecord& record);

// Carries out `command` in the record's window.
void run_browser_command(WindowRecord& record, browser::BrowserCommand command);

}  // namespace vellumo::shell::gtk
