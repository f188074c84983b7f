#pragma once
// Handles of windows and web views by label and id. Any thread may hold, use and drop them; their
// operations run on the main thread and fail once the window or the application has gone.

#include <cstdint>
#include <memory>
#include <string>

#include "shell/web_view.h"
#include "shell/window.h"

namespace vellumo::shell::gtk {

class AppCore;

std::shared_ptr<Window> make_window_handle(std::weak_ptr<AppCore> core, std::string label,
                                           std::uint64_t id);
std::shared_ptr<WebView> make_web_view_handle(std::weak_ptr<AppCore> core, std::string label,
                                              std::uint64_t id);

}  // namespace vellumo::shell::gtk
