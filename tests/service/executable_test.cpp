// The vellumo-demo-service program as a newcomer or a test harness starts it: its one line on
// standard output, its exit on SIGTERM, and its refusal of bad arguments.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "case_printing.h"

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "demo_service.h"
#include "http_client.h"

// Passed to posix_spawn so that the child gets the same environment as the test.
extern char** environ;

namespace vellumo::demo {
namespace {

using namespace std::chrono_literals;

// A child process with its standard output on a pipe. The destructor kills and reaps a child that
// is still running, so a failing test leaves nothing behind.
class Child {
 public:
  // The binary path goes in front as argv[0]. args is a local copy, so the pointers from data()
  // stay valid through posix_spawn. If pipe2 fails, pid_ stays -1 and started() reports false.
  explicit Child(std::vector<std::string> args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 does not carry over close-on-exec, so descriptor 1 in the child stays open on the pipe,
    // while the original O_CLOEXEC ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    args.insert(args.begin(), VELLUMO_DEMO_SERVICE_BINARY);
    for (std::string& a : args) {
      argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Once the parent's write end is closed, read returns 0 when the child's output closes,
    // instead of blocking for the rest of the deadline.
    close(fds[1]);
    out_ = fds[0];
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) {
      close(out_);
    }
  }

  bool started() const { return pid_ > 0; }

  // The first line of standard output, or nothing if none came before the deadline.
  std::optional<std::string> read_line(std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    std::string line;
    while (std::chrono::steady_clock::now() < end) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      // The wait is at least 1 ms, so a remainder below a millisecond still blocks briefly rather
      // than spinning. A timeout or poll error just loops until the deadline.
      if (poll(&p, 1, static_cast<int>(std::max(left.count(), 1L))) <= 0) {
        continue;
      }
      char c;
      // One byte at a time, so nothing past the newline is taken. End of file or a read error
      // yields nothing.
      if (read(out_, &c, 1) != 1) {
        return std::nullopt;
      }
      line += c;
      if (c == '\n') {
        return line;
      }
    }
    return std::nullopt;
  }

  void signal(int sig) { kill(pid_, sig); }

  // The exit status, or nothing if the child has not exited by the deadline (or was killed).
  std::optional<int> wait_exit(std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      // WNOHANG is retried every 10 ms. Clearing pid_ after reaping keeps the destructor from
      // signalling a pid the system may have reused. A child ended by a signal yields nothing.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        if (WIFEXITED(status)) {
          return WEXITSTATUS(status);
        }
        return std::nullopt;
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(DemoServiceProgram, AnnouncesItsOriginServesAndEndsOnSigterm) {
  // Port 0 lets the service choose its own port, which the announced line then reveals through the
  // second capture group.
  Child child({"--port", "0", "--quiet"});
  ASSERT_TRUE(child.started());
  std::optional<std::string> line = child.read_line(10s);
  ASSERT_TRUE(line.has_value());
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      *line, m, std::regex("Vellumo demo service on (http://127\\.0\\.0\\.1:([0-9]+))\n")))
      << *line;
  testing::HttpResponse r = testing::HttpClient().get(m[1].str() + "/dashboard");
  EXPECT_EQ(r.status, 200) << r.error;

  child.signal(SIGTERM);
  EXPECT_EQ(child.wait_exit(5s), 0);
}

TEST(DemoServiceProgram, EndsOnSigint) {
  Child child({"--port", "0", "--quiet"});
  ASSERT_TRUE(child.read_line(10s).has_value());
  child.signal(SIGINT);
  EXPECT_EQ(child.wait_exit(5s), 0);
}

TEST(DemoServiceProgram, FailsWithStatusOneWhenThePortIsTaken) {
  // An in-process service holds a port, and the child asked for the same port must exit with 1.
  auto taken = DemoService::start({});
  ASSERT_TRUE(taken.ok()) << taken.error().message;
  Child child({"--port", std::to_string((*taken)->port()), "--quiet"});
  EXPECT_EQ(child.wait_exit(5s), 1);
  // The child has exited and its write end is closed, so this read hits end of file instead of
  // waiting.
  EXPECT_FALSE(child.read_line(100ms).has_value()) << "announced a service it does not run";
}

struct ArgsCase {
  std::string name;
  std::vector<std::string> args;
};
class BadArguments : public ::testing::TestWithParam<ArgsCase> {};
// Each case must exit with status 2. 65536 is one past the largest TCP port.
TEST_P(BadArguments, AreAUsageError) {
  Child child(GetParam().args);
  EXPECT_EQ(child.wait_exit(5s), 2);
}
INSTANTIATE_TEST_SUITE_P(Args, BadArguments,
                         ::testing::Values(ArgsCase{"port_too_large", {"--port", "65536"}},
                                           ArgsCase{"port_not_a_number", {"--port", "web"}},
                                           ArgsCase{"port_negative", {"--port", "-1"}},
                                           ArgsCase{"port_missing", {"--port"}},
                                           ArgsCase{"unknown_option", {"--verbose"}}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vellumo::demo
