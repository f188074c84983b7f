#pragma once
// The GTK 4 + WebKitGTK 6.0 backend of the shell. Main thread only (the thread that builds the
// application becomes the shell's main thread).

#include <memory>
#include <string>
#include <vector>

#include "shell/platform.h"

namespace vellumo::shell::gtk {

// `args`: the process's own arguments; the shell reads none of them, but hands them to the running
// instance when this launch is not the first. Made first thing in the process: from then on
// SIGTERM, SIGINT and SIGHUP end the program through its event loop with status 0.
std::unique_ptr<Platform> make_gtk_platform(std::vector<std::string> args = {});

}  // namespace vellumo::shell::gtk
