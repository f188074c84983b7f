#pragma once
// Answers to the engine's policy decisions. A DecisionHandler may be called, copied and dropped on
// any thread; the engine is answered exactly once, always on the main thread.

#include <functional>

#include "shell/gtk/support/toolkit.h"
#include "shell/navigation.h"

namespace vellumo::shell::gtk {

// Main thread: wraps a decision the engine handed to a "decide-policy" handler. Dropped unanswered,
// the decision is ignored.
DecisionHandler make_decision_handler(WebKitPolicyDecision* decision);

// Main thread: the same discipline around any `apply`, which runs once on the calling (main)
// thread with the first answer, or with Cancel when the handler is dropped unanswered; `apply` is
// also destroyed there. Answers from other threads reach it through the default main context.
DecisionHandler make_main_thread_handler(std::function<void(Policy)> apply);

}  // namespace vellumo::shell::gtk
