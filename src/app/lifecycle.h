#pragma once
// The setup step and the run-event handler. Main thread only (the shell calls them there).

#include <memory>

#include "app/app_state.h"
#include "core/support/result.h"
#include "shell/app.h"
#include "shell/types.h"

namespace vellumo::app {

// Clears what downloads interrupted in an earlier run left behind, then brings up the main window
// once the event loop runs; a failure is fatal to the caller.
Result<void> setup_app(SharedState state, std::shared_ptr<shell::AppHandle> app);

// Keeps the program alive when its last window closes; an exit with a status goes through; the
// destruction of the main window takes every other window with it (and may bring the main window
// back after a sign-out); and the
// desktop reopening the program without a visible window brings up the main window.
void handle_run_event(const SharedState& state, const std::shared_ptr<shell::AppHandle>& app,
                      const shell::RunEvent& event);

}  // namespace vellumo::app
