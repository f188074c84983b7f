#pragma once
// The engine's web view as main-thread tasks and delegates see it. Main thread only.

#include <memory>

#include "shell/web_view.h"

namespace vellumo::shell::gtk {

struct WindowRecord;

std::unique_ptr<NativeWebView> make_native_web_view(WindowRecord& record);

}  // namespace vellumo::shell::gtk
