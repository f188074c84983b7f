#pragma once
// The one way a URL reaches the user's default browser. Any thread; returns at once.

#include <memory>

#include "core/url/url.h"
#include "shell/app.h"

namespace vellumo::app {

// Hands the URL's serialisation, unchanged, to the default handler on a worker thread of its own.
// Success is silent; a failure is one line on standard error.
void open_in_system_browser(std::shared_ptr<shell::AppHandle> app, const url::Url& target);

}  // namespace vellumo::app
