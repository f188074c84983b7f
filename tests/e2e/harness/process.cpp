#include "process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "deadline.h"
#include "temp_dir.h"

namespace vellumo::e2e {
namespace {

ExitStatus from_wait_status(int status) {
  if (WIFSIGNALED(status)) {
    return ExitStatus{.code = 0, .signal = WTERMSIG(status)};
  }
  return ExitStatus{.code = WEXITSTATUS(status), .signal = 0};
}

std::vector<char*> c_strings(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (const auto& s : strings) {
    out.push_back(const_cast<char*>(s.c_str()));
  }
  out.push_back(nullptr);
  return out;
}

// PATH of the test runner: the program is looked up there, not in the child's environment.
std::string env_path() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
}

[[noreturn]] void child_fail(int report_fd) {
  int e = errno;
  ssize_t ignored = write(report_fd, &e, sizeof e);
  (void)ignored;
  _exit(127);
}

bool redirect(const char* file, int flags, int target) {
  int fd = open(file, flags, 0644);
  if (fd < 0) {
    return false;
  }
  if (fd != target) {
    if (dup2(fd, target) < 0) {
      return false;
    }
    close(fd);
  }
  return true;
}

// In the forked child. Only async-signal-safe calls: the test runner may have other threads.
[[noreturn]] void run_child(const SpawnSpec& spec, std::vector<char*>& argv,
                            std::vector<char*>& envp, const std::string& path, pid_t parent,
                            int report_fd) {
  // A group of its own, so the whole tree it starts can be signalled at once.
  setpgid(0, 0);
  // If the test runner dies without tearing down (a crash, a kill by the test driver), the
  // program goes with it instead of holding a display or a port.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) {
    _exit(127);
  }
  // The test runner may block or ignore signals; the program starts with defaults.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) {
    signal(sig, SIG_DFL);
  }
  if (!redirect("/dev/null", O_RDONLY, 0) ||
      !redirect(spec.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1) ||
      !redirect(spec.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2)) {
    child_fail(report_fd);
  }
  if (!spec.working_dir.empty() && chdir(spec.working_dir.c_str()) != 0) {
    child_fail(report_fd);
  }
  // execvpe would search the child's PATH; search the runner's, as a shell would for its own child.
  const char* program = argv[0];
  if (std::strchr(program, '/') != nullptr) {
    execve(program, argv.data(), envp.data());
    child_fail(report_fd);
  }
  char candidate[4096];
  const char* dir = path.c_str();
  int last_errno = ENOENT;
  for (;;) {
    const char* colon = std::strchr(dir, ':');
    std::size_t dir_len =
        colon != nullptr ? static_cast<std::size_t>(colon - dir) : std::strlen(dir);
    std::size_t prog_len = std::strlen(program);
    if (dir_len + 1 + prog_len + 1 <= sizeof candidate) {
      std::memcpy(candidate, dir, dir_len);
      candidate[dir_len] = '/';
      std::memcpy(candidate + dir_len + 1, program, prog_len + 1);
      execve(candidate, argv.data(), envp.data());
      if (errno != ENOENT && errno != ENOTDIR) {
        last_errno = errno;
      }
    }
    if (colon == nullptr) {
      break;
    }
    dir = colon + 1;
  }
  errno = last_errno;
  child_fail(report_fd);
}

}  // namespace

std::string describe(const ExitStatus& status) {
  if (status.signal != 0) {
    return std::string("killed by signal ") + std::to_string(status.signal) + " (" +
           strsignal(status.signal) + ")";
  }
  return "exit status " + std::to_string(status.code);
}

std::string join_argv(const std::vector<std::string>& argv) {
  std::string out;
  for (const auto& a : argv) {
    if (!out.empty()) {
      out += ' ';
    }
    if (a.find_first_of(" \t'\"") != std::string::npos || a.empty()) {
      out += "'" + a + "'";
    } else {
      out += a;
    }
  }
  return out;
}

Result<std::unique_ptr<Process>> Process::spawn(const SpawnSpec& spec) {
  if (spec.argv.empty()) {
    return fail("spawn: empty command line");
  }
  // Everything the child needs is prepared before fork: after it, only async-signal-safe calls.
  auto argv = c_strings(spec.argv);
  auto envp = c_strings(spec.env);
  const std::string path = env_path();
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    return fail(std::string("pipe: ") + std::strerror(errno));
  }
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    close(report[0]);
    close(report[1]);
    return fail(std::string("fork: ") + std::strerror(e));
  }
  if (pid == 0) {
    run_child(spec, argv, envp, path, parent, report[1]);
  }
  close(report[1]);
  // The child writes errno here if it could not start the program; a successful exec closes the
  // pipe without a word.
  int child_errno = 0;
  ssize_t n;
  do {
    n = read(report[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof child_errno)) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return fail("cannot start " + join_argv(spec.argv) + ": " + std::strerror(child_errno));
  }
  return std::unique_ptr<Process>(
      new Process(pid, spec.argv[0], spec.stdout_path, spec.stderr_path));
}

Process::~Process() {
  if (!status_) {
    terminate();
  } else if (!keep_group_) {
    // Helpers of the program may still be in its group after the program itself ended.
    signal_group(SIGKILL);
  }
}

bool Process::reap(bool block) {
  if (status_) {
    return true;
  }
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r == pid_) {
      status_ = from_wait_status(status);
      return true;
    }
    if (r == -1 && errno == EINTR) {
      continue;
    }
    if (r == -1) {
      // Not our child any more (someone else reaped it): treat as gone.
      status_ = ExitStatus{.code = -1, .signal = 0};
      return true;
    }
    return false;
  }
}

std::optional<ExitStatus> Process::wait_exit(std::chrono::milliseconds timeout) {
  poll_until([&] { return reap(false); }, timeout, std::chrono::milliseconds(10));
  return status_;
}

bool Process::running() {
  return !reap(false);
}

void Process::signal_group(int sig) {
  // The group id equals the leader's pid; it stays valid while any member lives.
  ::kill(-pid_, sig);
}

void Process::terminate(std::chrono::milliseconds grace) {
  if (!reap(false)) {
    signal_group(SIGTERM);
    if (!wait_exit(grace)) {
      signal_group(SIGKILL);
      // SIGKILL cannot be caught; the bound only guards against an uninterruptible sleep.
      wait_exit(std::chrono::milliseconds(5000));
    }
  }
  signal_group(SIGKILL);
}

void Process::kill() {
  signal_group(SIGKILL);
  wait_exit(std::chrono::milliseconds(5000));
}

std::string Process::stdout_text() const {
  return read_file(stdout_path_);
}
std::string Process::stderr_text() const {
  return read_file(stderr_path_);
}

Result<CommandResult> run_command(const std::vector<std::string>& argv, const Environment& env,
                                  const std::filesystem::path& scratch,
                                  std::chrono::milliseconds timeout) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = "cmd-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  SpawnSpec spec{.argv = argv,
                 .env = env,
                 .stdout_path = scratch / (stem + ".out"),
                 .stderr_path = scratch / (stem + ".err"),
                 .working_dir = {}};
  auto process = Process::spawn(spec);
  if (!process) {
    return fail(process.error());
  }
  auto status = (*process)->wait_exit(timeout);
  if (!status) {
    (*process)->kill();
    return fail(join_argv(argv) + ": no exit within " + std::to_string(timeout.count()) + " ms");
  }
  (*process)->keep_group_after_exit();
  CommandResult result{.status = *status,
                       .out = (*process)->stdout_text(),
                       .err = (*process)->stderr_text(),
                       .group = (*process)->pid()};
  std::error_code ec;
  std::filesystem::remove(spec.stdout_path, ec);
  std::filesystem::remove(spec.stderr_path, ec);
  return result;
}

}  // namespace vellumo::e2e
