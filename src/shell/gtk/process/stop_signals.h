#pragma once
// The process's handler of the stop signals (SIGTERM, SIGINT, SIGHUP). The client installs it
// before its libraries' own initialisers run, and unblocks the signals then: its launcher
// (src/bin/launcher.cpp) blocked them before the dynamic loader started on the client's
// libraries, so a stop signal is never fatal, only remembered; signals.h hands it to the event
// loop once one runs. The handler stays for the rest of the process, so
// that a signal during teardown finds the program already on its way out with its own status.
// Free of any toolkit header: the executable's pre-initialiser includes it.
//
// Threads: catch_stop_signals() before main or on the main thread; stop_signal_received() and
// stop_signal_wake_fd() on any thread.

namespace vellumo::shell::gtk {

// Installs the handler once and unblocks the stop signals; later calls do nothing. Uses nothing
// but system calls and constant-initialised globals, so it may run before any constructor of the
// process.
void catch_stop_signals() noexcept;

// Whether a stop signal has reached the process since catch_stop_signals().
bool stop_signal_received() noexcept;

// Readable (one byte per signal) once a stop signal came; -1 before catch_stop_signals() or when
// no pipe could be made. Close-on-exec, non-blocking.
int stop_signal_wake_fd() noexcept;

}  // namespace vellumo::shell::gtk
