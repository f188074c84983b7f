// The process owner under the harness: exit statuses, output capture, exact environments and, above
// all, that deadlines hold and nothing a test started survives it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "harness/deadline.h"
#include "harness/process.h"
#include "harness/process_stats.h"
#include "harness/temp_dir.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = TempDir::create("vellumo-e2e-process-test");
    ASSERT_TRUE(dir) << dir.error().message;
    // dir_ is an optional so the fixture can exist before the directory does; dir() dereferences
    // it, so it is valid only once SetUp reaches this line.
    dir_.emplace(std::move(dir).value());
  }

  // Runs the script under sh -c with only PATH set, standard output and error sent to "out" and
  // "err" in the test directory, and that directory as working directory, so relative writes such
  // as child.pid land there.
  Result<std::unique_ptr<Process>> spawn_shell(const std::string& script) {
    return Process::spawn(SpawnSpec{.argv = {"sh", "-c", script},
                                    .env = {"PATH=/usr/bin:/bin"},
                                    .stdout_path = dir() / "out",
                                    .stderr_path = dir() / "err",
                                    .working_dir = dir()});
  }
  const std::filesystem::path& dir() const { return dir_->path(); }

  std::optional<TempDir> dir_;
};

TEST_F(ProcessTest, ReportsExitCodeAndKeepsBothOutputStreams) {
  auto process = spawn_shell("echo to-out; echo to-err >&2; exit 3");
  ASSERT_TRUE(process) << process.error().message;
  // wait_exit gives an empty result when its deadline passes first, as WaitGivesUpAtItsDeadline
  // checks.
  auto status = (*process)->wait_exit(10s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited_with(3)) << describe(*status);
  EXPECT_EQ((*process)->stdout_text(), "to-out\n");
  EXPECT_EQ((*process)->stderr_text(), "to-err\n");
}

TEST_F(ProcessTest, ReportsDeathBySignal) {
  // $$ is the shell's own pid, so the shell sends SIGSEGV to itself and the status must carry a
  // signal rather than an exit code.
  auto process = spawn_shell("kill -SEGV $$");
  ASSERT_TRUE(process) << process.error().message;
  auto status = (*process)->wait_exit(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGSEGV) << describe(*status);
  EXPECT_FALSE(status->exited_with(0));
}

TEST_F(ProcessTest, GetsExactlyTheGivenEnvironment) {
  // The marker sits in this test process's environment; any inherited variable would show up in
  // env's output.
  ASSERT_EQ(setenv("VELLUMO_E2E_LEAK_MARKER", "leaked", 1), 0);
  auto process = Process::spawn(SpawnSpec{.argv = {"env"},
                                          .env = {"ONLY=this"},
                                          .stdout_path = dir() / "out",
                                          .stderr_path = dir() / "err",
                                          .working_dir = {}});
  // Unset right after spawning and before any ASSERT, so a failed assertion cannot leave the
  // marker behind for later tests.
  unsetenv("VELLUMO_E2E_LEAK_MARKER");
  ASSERT_TRUE(process) << process.error().message;
  ASSERT_TRUE((*process)->wait_exit(10s));
  // A single line proves that nothing else reached the child, not even PATH.
  EXPECT_EQ((*process)->stdout_text(), "ONLY=this\n");
}

TEST_F(ProcessTest, WaitGivesUpAtItsDeadline) {
  // exec turns the shell into sleep under the same pid, so the SIGTERM from terminate reaches
  // sleep itself.
  auto process = spawn_shell("exec sleep 60");
  ASSERT_TRUE(process) << process.error().message;
  const auto start = Clock::now();
  EXPECT_FALSE((*process)->wait_exit(300ms));
  const auto waited = Clock::now() - start;
  // The 300 ms to 3 s window checks both that the wait does not return early and that it does not
  // overshoot badly.
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 3s);
  EXPECT_TRUE((*process)->running());
  (*process)->terminate(5s);
  // With a zero deadline this succeeds only if terminate has already ended the program.
  auto status = (*process)->wait_exit(0ms);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGTERM) << describe(*status);
}

TEST_F(ProcessTest, TerminateFallsBackToKillForAProgramIgnoringTerm) {
  // trap '' TERM makes the shell ignore SIGTERM. "ready" is printed only after the trap is set,
  // and the loop keeps the shell alive.
  auto process = spawn_shell("trap '' TERM; echo ready; while :; do sleep 0.05; done");
  ASSERT_TRUE(process) << process.error().message;
  // Waiting for "ready" keeps terminate from sending SIGTERM before the trap exists, which would
  // end the shell by TERM instead.
  ASSERT_TRUE(poll_until([&] { return (*process)->stdout_text() == "ready\n"; }, 10s));
  const auto start = Clock::now();
  (*process)->terminate(300ms);
  // The 300 ms grace must end in SIGKILL, so terminate may not wait on the ignored TERM until this
  // bound.
  EXPECT_LT(Clock::now() - start, 5s);
  auto status = (*process)->wait_exit(0ms);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGKILL) << describe(*status);
}

TEST_F(ProcessTest, EndingTheProgramEndsWhatItStarted) {
  pid_t grandchild = 0;
  {
    // $! is the background sleep's pid; wait keeps the shell alive as its parent.
    auto process = spawn_shell("sleep 300 & echo $! > child.pid; wait");
    ASSERT_TRUE(process) << process.error().message;
    // The trailing newline shows the pid has been written in full before it is parsed.
    ASSERT_TRUE(poll_until([&] { return read_file(dir() / "child.pid").ends_with("\n"); }, 10s));
    grandchild = std::stoi(read_file(dir() / "child.pid"));
    ASSERT_FALSE(gone_or_zombie(grandchild));
  }
  // gone_or_zombie also accepts a zombie, because the grandchild may linger unreaped after it
  // dies.
  EXPECT_TRUE(poll_until([&] { return gone_or_zombie(grandchild); }, 5s))
      << "process " << grandchild << " outlived its owner";
}

TEST_F(ProcessTest, ProgramDiesWithATestRunnerThatCrashedBeforeTeardown) {
  // Plays a test runner that starts a program and then dies without running any destructor.
  pid_t runner = fork();
  ASSERT_GE(runner, 0);
  // The forked runner spawns the program and then calls _exit, which skips destructors, so the
  // Process destructor never runs.
  if (runner == 0) {
    auto process = spawn_shell("exec sleep 300");
    if (process) {
      // The two processes no longer share memory after fork, so the pid travels through a file.
      std::ofstream(dir() / "program.pid") << (*process)->pid() << "\n";
    }
    _exit(0);
  }
  int status = 0;
  // Reaping the runner first means the pid file has been written and closed before it is read.
  ASSERT_EQ(waitpid(runner, &status, 0), runner);
  pid_t program = 0;
  std::ifstream(dir() / "program.pid") >> program;
  // A failed read leaves 0; 1 is excluded as well.
  ASSERT_GT(program, 1);
  EXPECT_TRUE(poll_until([&] { return gone_or_zombie(program); }, 5s))
      << "program " << program << " lives on";
}

TEST_F(ProcessTest, CommandThatHangsIsKilledAtItsDeadline) {
  const auto start = Clock::now();
  // sleep 60 outlives the 300 ms deadline, so the command must come back as a failure, well before
  // 5 s.
  auto result = run_command({"sleep", "60"}, {"PATH=/usr/bin:/bin"}, dir(), 300ms);
  EXPECT_FALSE(result);
  EXPECT_LT(Clock::now() - start, 5s);
}

// The benchmarks sum memory over this tree: a process it misses (the engine's sandboxed
// grandchildren, a helper that left the group, an orphan still in it) is memory left uncounted, and
// a zombie or a stranger would be counted wrongly.
TEST_F(ProcessTest, TreeHoldsDescendantsAndGroupButNoZombieOrStranger) {
  // The script makes four kinds of process: a plain child, one that setsid moves into its own
  // group, an orphan whose subshell parent exits at once, and a `true` that exits and stays an
  // unreaped zombie once exec makes the program a sleep that never waits.
  auto process = spawn_shell(
      "sleep 300 & echo $! > child.pid; "
      "setsid sleep 300 & echo $! > left-group.pid; "
      "(sleep 300 & echo $! > orphan.pid); "
      "true & echo $! > zombie.pid; "
      "exec sleep 300");
  ASSERT_TRUE(process) << process.error().message;
  // Returns 0 until the file ends in a newline, so a half-written pid never reaches stoi.
  const auto pid_in = [&](const char* file) {
    const std::string text = read_file(dir() / file);
    return text.ends_with("\n") ? std::stoi(text) : 0;
  };
  ASSERT_TRUE(poll_until(
      [&] {
        return pid_in("child.pid") > 0 && pid_in("left-group.pid") > 0 &&
               pid_in("orphan.pid") > 0 && pid_in("zombie.pid") > 0;
      },
      10s));
  const pid_t left_group = pid_in("left-group.pid");
  // Outside the program's group, so its owner does not end it.
  struct KillAtEnd {
    pid_t pid;
    // SIGKILL on every way out of the test, including a failed ASSERT, because that sleep is not
    // in the program's group.
    ~KillAtEnd() { ::kill(pid, SIGKILL); }
  } kill_at_end{left_group};
  // setsid has made its own group by the time the program has become sleep.
  ASSERT_TRUE(poll_until(
      [&] {
        const auto all = scan_processes();
        const auto it = all.find(left_group);
        // The group equals the pid once setsid has run; comm "sleep" shows the exec is done. Both
        // must hold before the tree is read.
        return it != all.end() && it->second.pgrp == left_group &&
               all.count((*process)->pid()) != 0 && all.at((*process)->pid()).comm == "sleep";
      },
      10s));
  ASSERT_TRUE(poll_until([&] { return gone_or_zombie(pid_in("zombie.pid")); }, 10s));

  const auto tree = process_tree((*process)->pid(), scan_processes());
  // Four members are expected: the program, its child, the process that left the group and the
  // orphan. The zombie is left out.
  EXPECT_EQ(tree, (std::set<pid_t>{(*process)->pid(), pid_in("child.pid"), left_group,
                                   pid_in("orphan.pid")}));
  const TreeMemory memory = tree_memory((*process)->pid());
  // Matches the four pids in the expected tree.
  EXPECT_EQ(memory.processes, 4u);
  EXPECT_GT(memory.anonymous_kib, 0u);
  EXPECT_GT(memory.pss_kib, 0u);
}

TEST_F(ProcessTest, MissingProgramIsAnErrorNotACrash) {
  auto process = Process::spawn(SpawnSpec{.argv = {"vellumo-no-such-program"},
                                          .env = {},
                                          .stdout_path = dir() / "out",
                                          .stderr_path = dir() / "err",
                                          .working_dir = {}});
  ASSERT_FALSE(process);
  EXPECT_NE(process.error().message.find("vellumo-no-such-program"), std::string::npos);
}

}  // namespace
}  // namespace vellumo::e2e
