#pragma once
// A child program in its own process group, with standard output and error in files. The owner ends
// the whole group (the program and everything it started, e.g. WebKit's helper processes) when it
// goes away, so nothing outlives a test. Test thread only.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/support/result.h"

namespace vellumo::e2e {

// Environment entries "NAME=value". The child gets exactly these, nothing inherited.
using Environment = std::vector<std::string>;

struct SpawnSpec {
  std::vector<std::string> argv;  // argv[0] is looked up on the test's PATH
  Environment env;
  std::filesystem::path stdout_path;  // created or truncated
  std::filesystem::path stderr_path;
  std::filesystem::path working_dir;  // empty: the test's own
};

// How a child ended: `signal` is 0 when it exited with `code`.
struct ExitStatus {
  int code = 0;
  int signal = 0;
  bool exited_with(int expected) const { return signal == 0 && code == expected; }
};

std::string describe(const ExitStatus& status);

class Process {
 public:
  static Result<std::unique_ptr<Process>> spawn(const SpawnSpec& spec);

  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // Ends the group (SIGTERM, then SIGKILL after a short grace) and reaps the program.
  ~Process();

  pid_t pid() const { return pid_; }
  const std::string& name() const { return name_; }

  // The exit status once the program has ended, or nothing if it still runs at the deadline.
  std::optional<ExitStatus> wait_exit(std::chrono::milliseconds timeout);
  bool running();

  // SIGTERM to the group, then SIGKILL to the group if the program is still there after `grace`.
  void terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
  // SIGKILL to the group.
  void kill();

  // After the program has ended normally, leave whatever it started in its group alone when this
  // owner goes away: a launcher such as `gio open` exits before the program it launched has done
  // its work. Whoever calls this ends the group later (see Session).
  void keep_group_after_exit() { keep_group_ = true; }

  std::string stdout_text() const;
  std::string stderr_text() const;
  const std::filesystem::path& stdout_path() const { return stdout_path_; }
  const std::filesystem::path& stderr_path() const { return stderr_path_; }

 private:
  Process(pid_t pid, std::string name, std::filesystem::path out, std::filesystem::path err)
      : pid_(pid),
        name_(std::move(name)),
        stdout_path_(std::move(out)),
        stderr_path_(std::move(err)) {}
  bool reap(bool block);
  void signal_group(int sig);

  pid_t pid_;
  std::string name_;
  std::filesystem::path stdout_path_;
  std::filesystem::path stderr_path_;
  std::optional<ExitStatus> status_;
  bool keep_group_ = false;
};

// Output of a short-lived tool run to completion.
struct CommandResult {
  ExitStatus status;
  std::string out;
  std::string err;
  // The tool's process group; programs it started may still run in it. Ending them is the caller's.
  pid_t group = 0;
};

// Runs a tool to completion within `timeout`; an error if it could not start or did not finish in
// time (its group is killed then). A non-zero exit is not an error here: the caller judges the
// status. `scratch` is a writable folder for the tool's captured output.
Result<CommandResult> run_command(const std::vector<std::string>& argv, const Environment& env,
                                  const std::filesystem::path& scratch,
                                  std::chrono::milliseconds timeout);

// "a b 'c d'" for messages.
std::string join_argv(const std::vector<std::string>& argv);

}  // namespace vellumo::e2e
