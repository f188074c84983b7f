#include "shell/gtk/process/stop_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace vellumo::shell::gtk {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Constant-initialised: valid before any constructor of the process has run.
std::atomic<bool> g_installed{false};
std::atomic<bool> g_received{false};
// The handler writes a byte to [1]; the event loop watches [0]. Both ends close on exec, so
// programs the client starts never inherit them.
int g_wake[2] = {-1, -1};

void on_stop_signal(int) {
  // Only what is safe in a signal handler: a flag and a write that cannot block.
  const int saved = errno;
  g_received.store(true, std::memory_order_relaxed);
  if (g_wake[1] >= 0) {
    const char byte = 1;
    // A full pipe already says that signals came.
    (void)!::write(g_wake[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

void catch_stop_signals() noexcept {
  if (g_installed.exchange(true))
    return;
  // Without the pipe the flag still keeps a signal from killing the process; only the loop's
  // wake-up is lost.
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_wake[0] = wake[0];
    g_wake[1] = wake[1];
  }
  struct sigaction action {};
  action.sa_handler = &on_stop_signal;
  sigemptyset(&action.sa_mask);
  // Slow system calls of the libraries go on instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigset_t stop;
  sigemptyset(&stop);
  for (int signum : kStopSignals) {
    (void)::sigaction(signum, &action, nullptr);
    sigaddset(&stop, signum);
  }
  // The launcher blocked them before exec, so that one sent while the loader ran is pending; it
  // reaches the handler now.
  (void)::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
}

bool stop_signal_received() noexcept {
  return g_received.load(std::memory_order_relaxed);
}

int stop_signal_wake_fd() noexcept {
  return g_wake[0];
}

}  // namespace vellumo::shell::gtk
