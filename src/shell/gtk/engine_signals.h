#pragma once
// The engine's and the toolkit's signals of one window, turned into calls on the window's
// navigation delegate and hooks. Main thread only.

#include <gtk/gtk.h>

namespace vellumo::shell::gtk {

struct WindowRecord;

// Connects every handler; the connections live in the record and end with it.
void connect_engine_signals(WindowRecord& record, GtkWidget* window, GtkWidget* view);

}  // namespace vellumo::shell::gtk
