#pragma once
// The menu of a right click on a page: the engine's entries, kept, relabelled or removed as
// menu::page_menu decides. Main thread only.

#include "shell/gtk/support/toolkit.h"

namespace vellumo::shell::gtk {

struct WindowRecord;

// Connects the view's "context-menu" signal; the connection lives in the record.
void connect_context_menu(WindowRecord& record, GtkWidget* view);

}  // namespace vellumo::shell::gtk
