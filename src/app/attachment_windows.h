#pragma once
// New-window requests of web content, and the numbered attachment windows built for them.

#include <cstdint>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "core/url/url.h"
#include "shell/app.h"
#include "shell/types.h"

namespace vellumo::app {

inline constexpr const char* kAttachmentPrefix = "attachment-";

// The new-window hook. Main thread; returns at once. The engine's own window is always refused: a
// service page gets an attachment window built on a worker, another site the default browser,
// anything else nothing.
shell::NewWindowAnswer handle_new_window_request(const std::weak_ptr<shell::AppHandle>& app,
                                                 const SharedState& state,
                                                 const shell::NewWindowRequest& request);

// Worker thread: builds the window "attachment-N" on `url`; a failure is one line on standard
// error and the number stays used.
void open_attachment_window(const std::weak_ptr<shell::AppHandle>& app, SharedState state,
                            std::uint64_t number, url::Url url);

}  // namespace vellumo::app
