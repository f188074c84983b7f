#pragma once
// What the engine tells about a navigation action or a response, as the shell interface's plain
// values. Main thread.

#include "shell/gtk/support/toolkit.h"
#include "shell/navigation.h"

namespace vellumo::shell::gtk {

struct WindowRecord;

// `new_window`: the engine asks for a new window (no target frame in this view).
NavigationAction to_action(WebKitNavigationAction* action, bool new_window, WindowRecord& record);
NavigationResponse to_response(WebKitResponsePolicyDecision* decision);

}  // namespace vellumo::shell::gtk
