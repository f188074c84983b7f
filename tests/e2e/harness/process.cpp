#include "process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "deadline.h"
#include "temp_dir.h"

namespace vellumo::e2e {
namespace {

// Owns the posix_spawn attribute and file-action objects for one spawn.
struct SpawnAttributes {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnAttributes() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnAttributes() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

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
  SpawnAttributes sa;
  // A group of its own, so the whole tree it starts can be signalled at once.
  posix_spawnattr_setpgroup(&sa.attr, 0);
  // The test runner may block or ignore signals; the child starts with defaults.
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&sa.attr, &none);
  posix_spawnattr_setsigdefault(&sa.attr, &all);
  posix_spawnattr_setflags(&sa.attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&sa.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&sa.actions, 1, spec.stdout_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&sa.actions, 2, spec.stderr_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!spec.working_dir.empty()) {
    posix_spawn_file_actions_addchdir_np(&sa.actions, spec.working_dir.c_str());
  }
  auto argv = c_strings(spec.argv);
  auto envp = c_strings(spec.env);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &sa.actions, &sa.attr, argv.data(), envp.data());
  if (rc != 0) {
    return fail("cannot start " + join_argv(spec.argv) + ": " + std::strerror(rc));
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
