#pragma once
// What the window manager says about the client's windows, and asking it to minimize one: for
// tests that run with a window manager on the session's display. Every call is bounded. Test
// thread only.

#include <optional>
#include <string>
#include <vector>

#include "core/support/result.h"
#include "harness/session.h"
#include "harness/x11_tools.h"

namespace vellumo::e2e {

// ICCCM WM_STATE: true while the window is iconic (minimized), false while normal.
Result<bool> is_minimized(const Session& session, WindowId window);

// The window the window manager calls active, if any.
std::optional<WindowId> active_window(const Session& session);

Result<void> minimize(const Session& session, WindowId window);

// Brings the window to the front and gives it the focus, as a click on it in a task bar would.
Result<void> activate(const Session& session, WindowId window);

// Visible windows of the given WM_CLASS.
Result<std::vector<WindowId>> windows_of_class(const Session& session, const std::string& name);

}  // namespace vellumo::e2e
