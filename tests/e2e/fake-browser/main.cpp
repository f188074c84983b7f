// Stands in for the desktop's default browser during end-to-end tests: records each argument it is
// given as one line in the log file that the test session names, and exits 0 like a browser that
// accepted the URL. It opens nothing.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness/fake_browser_log.h"

namespace {

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* log_path = std::getenv(vellumo::e2e::kFakeBrowserLogVariable);
  if (log_path == nullptr || *log_path == '\0') {
    std::fprintf(stderr, "vellumo-fake-browser: %s is not set\n",
                 vellumo::e2e::kFakeBrowserLogVariable);
    return 2;
  }
  std::string lines;
  for (int i = 1; i < argc; ++i) {
    lines += vellumo::e2e::escape_log_line(argv[i]) + "\n";
  }
  int fd = open(log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::fprintf(stderr, "vellumo-fake-browser: %s: %s\n", log_path, std::strerror(errno));
    return 2;
  }
  // Several launches may race (two links opened at once); one call's lines stay together.
  flock(fd, LOCK_EX);
  bool ok = write_all(fd, lines);
  flock(fd, LOCK_UN);
  close(fd);
  return ok ? 0 : 2;
}
