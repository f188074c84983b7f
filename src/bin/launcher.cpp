// The program users start: it blocks the stop signals and becomes the client proper, which lies
// at VELLUMO_CLIENT_FROM_LAUNCHER relative to this file's folder. The client links about 170
// shared libraries, and the dynamic loader spends from a tenth to a few tenths of a second on
// them before any code of the client can run; a stop signal in that time would kill the client
// with the signal's number. A blocked signal stays pending through exec, so the client's handler,
// installed before its libraries' initialisers, receives it instead (see
// shell/gtk/process/stop_signals.h). This program uses the C library only and is statically linked,
// so no dynamic loader runs before the signals are blocked.

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#ifndef VELLUMO_CLIENT_FROM_LAUNCHER
#error "VELLUMO_CLIENT_FROM_LAUNCHER must name the client relative to the launcher's folder"
#endif

namespace {

// One whole line, as every line of the client's standard error is.
void error_line(const char* what, const char* path, int error) {
  char line[PATH_MAX + 256];
  const char* parts[] = {"Error: cannot start ", path, " (", what, "): ", strerror(error), "\n"};
  size_t used = 0;
  for (const char* part : parts) {
    const size_t n = strnlen(part, sizeof(line) - used);
    memcpy(line + used, part, n);
    used += n;
  }
  (void)!write(STDERR_FILENO, line, used);
}

}  // namespace

int main(int, char** argv) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGHUP);
  sigprocmask(SIG_BLOCK, &stop, nullptr);

  // The client beside this file wherever the two were installed or built together.
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) {
    error_line("no path of the launcher", "the client", errno);
    return 1;
  }
  path[n] = '\0';
  char* slash = strrchr(path, '/');
  const char* relative = VELLUMO_CLIENT_FROM_LAUNCHER;
  if (slash == nullptr ||
      static_cast<size_t>(slash - path) + 1 + strlen(relative) >= sizeof(path)) {
    error_line("path too long", "the client", ENAMETOOLONG);
    return 1;
  }
  memcpy(slash + 1, relative, strlen(relative) + 1);
  execv(path, argv);
  const int error = errno;
  // The signals were blocked for the client; without it they take their usual course.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  error_line("exec", path, error);
  return 1;
}
