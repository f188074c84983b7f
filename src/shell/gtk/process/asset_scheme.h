#pragma once
// Serves the built-in asset table on SCHEME://localhost/KEY. Main thread, before any web view.

#include "shell/gtk/support/toolkit.h"
#include "shell/platform.h"

namespace vellumo::shell::gtk {

// On the engine's parts of `session`.
void register_asset_scheme(EngineSession* session, const ShellConfig& config);

}  // namespace vellumo::shell::gtk
