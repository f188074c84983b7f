#pragma once
// The one way a URL reaches the user's default browser. Any thread; returns at once.

#include <memory>

#include "core/url/url.h"
#include "shell/app.h"

namespace vellumo::app {

// Hands the URL's serialisation, unchanged, to the default handler on a worker thread of its own,
// which holds the shell only for that call; a shell that is gone by then opens nothing. Success is
// silent; a failure is one line on standard error.
void open_in_system_browser(std::weak_ptr<shell::AppHandle> app, const url::Url& target);

}  // namespace vellumo::app
