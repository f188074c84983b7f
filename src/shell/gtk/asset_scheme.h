#pragma once
// Serves the built-in asset table on SCHEME://localhost/KEY. Main thread, before any web view.

#include "shell/platform.h"

namespace vellumo::shell::gtk {

void register_asset_scheme(const ShellConfig& config);

}  // namespace vellumo::shell::gtk
