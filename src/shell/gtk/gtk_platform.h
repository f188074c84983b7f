#pragma once
// The GTK 4 + WebKitGTK 6.0 backend of the shell. Main thread only (the thread that builds the
// application becomes the shell's main thread).

#include <memory>

#include "shell/platform.h"

namespace vellumo::shell::gtk {

std::unique_ptr<Platform> make_gtk_platform();

}  // namespace vellumo::shell::gtk
