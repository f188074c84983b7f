#pragma once
// Answers to the engine's policy decisions. A DecisionHandler may be called or dropped on any
// thread; the engine is always answered on the main thread, exactly once.

#include <webkit/webkit.h>

#include "shell/navigation.h"

namespace vellumo::shell::gtk {

// Main thread: wraps a decision the engine handed to a "decide-policy" handler.
DecisionHandler make_decision_handler(WebKitPolicyDecision* decision);

}  // namespace vellumo::shell::gtk
