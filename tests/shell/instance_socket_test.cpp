// The meeting point of launches without a session bus: what goes over it, that only the same user
// is heard, and that nothing a crashed run leaves blocks the next start. Other processes are forked
// children; no display needed, only GLib's default main context.
#include "shell/gtk/instance_socket.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vellumo::shell::gtk {
namespace {

using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

std::string test_name(const std::string& what) {
  return instance_socket_name("test.vellumo." + what + "." + std::to_string(::getpid()),
                              ::geteuid(), ":test");
}

// Runs GLib's default main context until `done` or the deadline.
template <class Predicate>
bool iterate_until(Predicate done, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until)
      return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

void end_child(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// A child that runs `body` and then waits to be killed; the parent continues once the body is
// done. -1 when the child could not be started or ended in its body.
pid_t fork_holding(const std::function<void()>& body) {
  int ready[2];
  if (::pipe(ready) != 0)
    return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    body();
    char c = 1;
    if (::write(ready[1], &c, 1) != 1)
      ::_exit(3);
    for (;;)
      ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  const bool ready_seen = pid > 0 && ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (pid > 0 && !ready_seen) {
    end_child(pid);
    return -1;
  }
  return pid;
}

// The child's exit status, keeping the main context running meanwhile (the child may wait for an
// answer from it); a child still running at the deadline is killed and counts as failed.
std::optional<int> wait_child(pid_t pid, std::chrono::milliseconds timeout) {
  int status = 0;
  if (iterate_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout))
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

bool become_nobody() {
  return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// Connects to the abstract `name` and sends `bytes`, as any local process could.
void send_raw(const std::string& name, const std::string& bytes) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  timeval limit{2, 0};
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    char c = 0;
    (void)::recv(fd, &c, 1, 0);
  }
  ::close(fd);
}

TEST(LaunchMessage, ComesBackAsItWasSent) {
  const LaunchMessage sent{{"vellumo-desktop", "", "two words", "line\nbreak", "ü"}, "/home/x y"};
  EXPECT_EQ(decode_launch(encode_launch(sent)), sent);
  EXPECT_EQ(decode_launch(encode_launch(LaunchMessage{{}, "/"})), (LaunchMessage{{}, "/"}));
}

TEST(LaunchMessage, AnythingElseIsNoLaunch) {
  const std::string whole = encode_launch(LaunchMessage{{"a", "b"}, "/"});
  for (const std::string& bytes :
       {std::string(), whole.substr(0, whole.size() - 1), std::string("GET / HTTP/1.0\r\n\r\n"),
        std::string("other-program-1\0/\0", 18), std::string("vellumo-launch-1\0", 17)}) {
    EXPECT_FALSE(decode_launch(bytes)) << bytes;
  }
}

TEST(InstanceSocketName, DiffersByUserAndDisplayAndFitsAnAddress) {
  const std::string a = instance_socket_name("de.vellumo.desktop", 0, ":1");
  EXPECT_NE(a, instance_socket_name("de.vellumo.desktop", 1000, ":1"));
  EXPECT_NE(a, instance_socket_name("de.vellumo.desktop", 0, ":2"));
  EXPECT_EQ(instance_socket_name("de.vellumo.desktop", 0, std::string(500, 'x')).size(), a.size());
  EXPECT_LT(a.size(), sizeof(sockaddr_un::sun_path) - 1);
}

// A later launch reaches the listening one with its arguments and working directory.
TEST(InstanceSocket, TheSecondClaimHandsItsLaunchToTheFirst) {
  const std::string name = test_name("handover");
  std::vector<LaunchMessage> heard;
  ClaimedSocket first = claim_instance_socket(
      name, {}, [&](LaunchMessage m) { heard.push_back(std::move(m)); }, 1s);
  ASSERT_EQ(first.claim, SocketClaim::Listening) << first.why;

  const LaunchMessage launch{{"vellumo-desktop", "https://example.org/"}, "/tmp"};
  pid_t child = ::fork();
  if (child == 0) {
    ClaimedSocket second = claim_instance_socket(
        name, launch, [](LaunchMessage) {}, 5s);
    ::_exit(second.claim == SocketClaim::HandedOver ? 0 : 1);
  }
  EXPECT_TRUE(iterate_until([&] { return !heard.empty(); }, 10s));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the second claim did not hand over";
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard.front(), launch);
}

// A run that crashed leaves nothing behind: the next start listens at once.
TEST(InstanceSocket, ACrashedHolderDoesNotBlockTheNextStart) {
  const std::string name = test_name("crashed");
  pid_t holder = fork_holding([&] {
    static ClaimedSocket held = claim_instance_socket(
        name, {}, [](LaunchMessage) {}, 1s);
    if (held.claim != SocketClaim::Listening)
      ::_exit(1);
  });
  ASSERT_GT(holder, 0);
  end_child(holder);
  ClaimedSocket next = claim_instance_socket(
      name, {}, [](LaunchMessage) {}, 1s);
  EXPECT_EQ(next.claim, SocketClaim::Listening) << next.why;
}

// Only a peer running as the same user is heard; anyone else's message is dropped unread.
TEST(InstanceSocket, TheListenerHearsOnlyTheSameUser) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to run a peer as another user";
  const std::string name = test_name("peers");
  std::vector<LaunchMessage> heard;
  ClaimedSocket listening = claim_instance_socket(
      name, {}, [&](LaunchMessage m) { heard.push_back(std::move(m)); }, 1s);
  ASSERT_EQ(listening.claim, SocketClaim::Listening) << listening.why;
  const std::string message = encode_launch(LaunchMessage{{"intruder"}, "/"});

  pid_t stranger = ::fork();
  if (stranger == 0) {
    if (!become_nobody())
      ::_exit(2);
    send_raw(name, message);
    ::_exit(0);
  }
  // The stranger's connection is over (or was never heard) before the check.
  EXPECT_EQ(wait_child(stranger, 10s), 0);
  iterate_until([] { return false; }, 300ms);
  EXPECT_TRUE(heard.empty()) << "a launch of another user was heard";

  pid_t same = ::fork();
  if (same == 0) {
    send_raw(name, message);
    ::_exit(0);
  }
  EXPECT_EQ(wait_child(same, 10s), 0);
  EXPECT_EQ(heard.size(), 1u) << "the same user was not heard";
}

// A name held by another user is not an instance of this one: the launch neither hands over to
// it nor listens, and tells why.
TEST(InstanceSocket, ANameHeldByAnotherUserIsNotHandedTheLaunch) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to hold the name as another user";
  const std::string name = test_name("squatted");
  pid_t squatter = fork_holding([&] {
    if (!become_nobody())
      ::_exit(2);
    static ClaimedSocket held = claim_instance_socket(
        name, {}, [](LaunchMessage) {}, 1s);
  });
  ASSERT_GT(squatter, 0);
  ClaimedSocket claim = claim_instance_socket(
      name, {{"x"}, "/"}, [](LaunchMessage) {}, 1s);
  EXPECT_EQ(claim.claim, SocketClaim::Unavailable);
  EXPECT_FALSE(claim.why.empty());
  end_child(squatter);
}

}  // namespace
}  // namespace vellumo::shell::gtk
