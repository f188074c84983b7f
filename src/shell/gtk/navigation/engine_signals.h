#pragma once
// The engine's and the toolkit's signals of one window, turned into calls on the window's
// navigation delegate and hooks. Main thread only.

#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {

struct WindowRecord;

// Connects every handler; the connections live in the record and end with it.
void connect_engine_signals(WindowRecord& record, GtkWidget* window, GtkWidget* view);

// The window has closed: marks the record destroyed and disconnects every handler at once, while
// the record itself stays until the toolkit has finished with the window.
void end_engine_signals(WindowRecord& record);

}  // namespace vellumo::shell::gtk
