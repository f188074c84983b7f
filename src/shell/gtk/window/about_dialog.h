#pragma once
// The about entry's dialog: GTK's own, with the product's name, version and icon and nothing else.
// Main thread only.

#include "glib_owners/owners.h"
#include "shell/gtk/support/toolkit.h"
#include "shell/platform.h"

namespace vellumo::shell::gtk {

// Shows the dialog held in `dialog`, making it first if there is none. It belongs to `app`, so the
// menu's key equivalents work while it has the focus, and it outlives the window it was opened
// from: closing it only hides it.
void present_about(GtkApplication* app, const ShellConfig& config,
                   glib::GObjectPtr<GtkWindow>& dialog);

}  // namespace vellumo::shell::gtk
