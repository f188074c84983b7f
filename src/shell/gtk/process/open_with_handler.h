#pragma once
// Hands a local file or folder to the desktop's handler for its type, and finds out whether that
// came to anything: no program for the type, a program that cannot be started, or one that ends
// with a failure within its first seconds, are failures with their reason.
//
// Threads: a worker thread only; it waits up to `grace` for the program. The program's end is
// seen on the main thread's event loop (the child watch), which must run meanwhile.

#include <chrono>
#include <string>

#include "core/support/result.h"
#include "shell/types.h"

namespace vellumo::shell::gtk {

// How long a started program may still end with a failure that counts as the opening's: one that
// runs longer has taken the file (a viewer left open, a program that handed it to a running
// instance of its own and ended well). Shorter than the grace the ending program gives its
// workers (entry.cpp), so that a quit right after a press does not wait for the watch.
inline constexpr std::chrono::milliseconds kHandlerGrace{1500};

Result<void, OpenFailure> open_with_handler(const std::string& path,
                                            std::chrono::milliseconds grace = kHandlerGrace);

}  // namespace vellumo::shell::gtk
