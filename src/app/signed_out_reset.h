#pragma once
// Sign-in tracking from the pages windows finish, and the signed-out reset: on a sign-out after a
// sign-in every other window closes and the main window comes back, at the same place and size, on
// the sign-in page. Handlers run on the main thread and return at once; the workers run on threads
// of their own and wait for the main thread through the shell. The main-session lock is held only
// for the record's transitions, never while waiting.

#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "core/url/url.h"
#include "shell/app.h"
#include "shell/types.h"

namespace vellumo::app {

// The page-load hook of the window labelled `label`. Main thread.
void handle_page_load(const SharedState& state, const std::weak_ptr<shell::AppHandle>& app,
                      const std::string& label, const shell::PageLoadEvent& event);

// Worker: `window` finished `loaded`, the sign-in page; `decided` when that load decided a reset.
void reset_signed_out_window(const std::weak_ptr<shell::AppHandle>& app, SharedState state,
                             std::shared_ptr<shell::Window> window, url::Url loaded, bool decided);

// The window labelled "main" is gone. Main thread.
void handle_main_window_destroyed(const SharedState& state,
                                  const std::shared_ptr<shell::AppHandle>& app);

// Worker: builds the main window again on the recorded page, then gives it the recorded geometry.
void reopen_signed_out_window(const std::weak_ptr<shell::AppHandle>& app, SharedState state,
                              session::Reopen reopen);

// Destroys every window not labelled "main"; failures are dropped. Any thread.
void close_secondary_windows(shell::AppHandle& app);

}  // namespace vellumo::app
