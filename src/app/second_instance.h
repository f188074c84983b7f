#pragma once
// What the running program does when it is launched again. Any thread: the shell may call it on a
// thread of its own. Returns at once.

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "shell/app.h"

namespace vellumo::app {

// The other launch's arguments and working directory are dropped unread: a second launch never
// opens anything. A worker brings up the main window and drops the answer, errors included.
void handle_second_instance(const SharedState& state, std::shared_ptr<shell::AppHandle> app,
                            std::vector<std::string> args, std::string cwd);

}  // namespace vellumo::app
