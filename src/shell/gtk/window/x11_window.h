#pragma once
// X11 specifics that GTK 4 no longer offers: raw window icons and window positions. Main thread.
// On other display backends the icon is left alone and positions report an error.

#include "shell/gtk/support/toolkit.h"
#include "shell/platform.h"
#include "shell/types.h"

namespace vellumo::shell::gtk {

// Sets _NET_WM_ICON from raw RGBA pixels; the window must be realized.
void set_window_icon(GtkWindow* window, const WindowIconImage& icon);
Result<PhysicalPosition> x11_outer_position(GtkWindow* window);
Result<void> x11_move(GtkWindow* window, PhysicalPosition position);
// Resizes a mapped window as the window manager would; false when the window is not an X11 one.
// GTK 4 has no request of its own to resize a window that is already shown.
bool x11_resize(GtkWindow* window, PhysicalSize size);

}  // namespace vellumo::shell::gtk
