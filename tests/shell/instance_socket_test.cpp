// The meeting point of launches: what goes over it, where it may live, that only the same user is
// heard, that nothing a crashed run leaves blocks the next start, and that a holder that does not
// answer never holds a launch up past its deadline. Other processes are forked children; no display
// needed, only GLib's default main context.
#include "shell/gtk/process/instance_socket.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vellumo::shell::gtk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uid_t kNobody = 65534;
constexpr const char* kAppId = "test.vellumo.instance";

// A fresh folder for one test, removed afterwards.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "vellumo-instance-XXXXXX").string();
    path_ = g_mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~Scratch() {
    std::error_code ec;
    if (!path_.empty())
      fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs GLib's default main context until `done` or the deadline.
template <class Predicate>
bool iterate_until(Predicate done, std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() >= until)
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

// A place in `folder` as it is, unchecked: the tests below need folders that others may enter.
InstancePlace place_in(const fs::path& folder) {
  return InstancePlace{UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                       folder.string(), instance_stem("host", ":test")};
}

fs::path lock_path(const InstancePlace& place) {
  return fs::path(place.path) / (place.stem + ".lock");
}
fs::path socket_path(const InstancePlace& place) {
  return fs::path(place.path) / (place.stem + ".socket");
}

sockaddr_un address_of(const fs::path& path, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.string().size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.string().size() + 1);
  return address;
}

// Holds the lock at `place` and listens on its socket with `backlog`, as an instance would; the
// caller decides what it answers. The socket, or -1.
int hold_place(const InstancePlace& place, int backlog) {
  int lock = ::open(lock_path(place).c_str(), O_RDWR | O_CREAT, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0)
    return -1;
  ::unlink(socket_path(place).c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  socklen_t length = 0;
  const sockaddr_un address = address_of(socket_path(place), length);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      ::listen(fd, backlog) != 0)
    return -1;
  return fd;
}

// Connects to the socket at `place` and sends `bytes`, as any local process could.
void send_raw(const InstancePlace& place, const std::string& bytes) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  timeval limit{2, 0};
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  socklen_t length = 0;
  const sockaddr_un address = address_of(socket_path(place), length);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    char c = 0;
    (void)::recv(fd, &c, 1, 0);
  }
  ::close(fd);
}

std::size_t open_fds() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

TEST(InstanceStem, DiffersByHostAndDisplayAndHasOneLength) {
  const std::string a = instance_stem("alpha", ":1");
  EXPECT_NE(a, instance_stem("beta", ":1"));
  EXPECT_NE(a, instance_stem("alpha", ":2"));
  EXPECT_NE(instance_stem("alpha:", "1"), instance_stem("alpha", ":1"));
  EXPECT_EQ(instance_stem("alpha", std::string(500, 'x')).size(), a.size());
}

enum class Base { Runtime, Cache, Nowhere };

struct PlaceCase {
  const char* name;
  // XDG_RUNTIME_DIR: "" unset, "relative", or a folder "private", "open" (0755), "foreign"
  // (another user's, 0700).
  std::string runtime;
  bool cache_absolute;
  // What is already in the chosen base under the application's name: "" nothing, "wide" a folder
  // of this user with mode 0755, "foreign" another user's folder.
  std::string existing;
  Base expected;
  bool needs_root = false;
  friend void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }
};

class FindInstancePlace : public ::testing::TestWithParam<PlaceCase> {};

// The runtime folder serves only when it is this user's alone; else the cache folder; the
// application's folder in either is made owner-only, and is never one another user made.
TEST_P(FindInstancePlace, TakesOnlyAFolderOfTheUsersOwn) {
  const PlaceCase& c = GetParam();
  if (c.needs_root && ::geteuid() != 0)
    GTEST_SKIP() << "needs root to make folders of another user";
  Scratch scratch;
  ASSERT_FALSE(scratch.path().empty());
  const fs::path runtime = scratch.path() / "runtime";
  const fs::path cache = scratch.path() / "cache";
  std::string runtime_value;
  if (c.runtime == "relative") {
    runtime_value = "runtime";
  } else if (!c.runtime.empty()) {
    ASSERT_EQ(::mkdir(runtime.c_str(), c.runtime == "open" ? 0755 : 0700), 0);
    ASSERT_EQ(::chmod(runtime.c_str(), c.runtime == "open" ? 0755 : 0700), 0);
    if (c.runtime == "foreign") {
      ASSERT_EQ(::chown(runtime.c_str(), kNobody, kNobody), 0);
    }
    runtime_value = runtime.string();
  }
  const fs::path base = c.expected == Base::Runtime ? runtime : cache;
  if (!c.existing.empty()) {
    fs::create_directories(base / kAppId);
    ASSERT_EQ(::chmod((base / kAppId).c_str(), 0755), 0);
    if (c.existing == "foreign") {
      ASSERT_EQ(::chown((base / kAppId).c_str(), kNobody, kNobody), 0);
    }
  }

  auto place = find_instance_place(kAppId, runtime_value,
                                   c.cache_absolute ? cache.string() : "cache", "instance-x");
  if (c.expected == Base::Nowhere) {
    EXPECT_FALSE(place) << place->path;
    return;
  }
  ASSERT_TRUE(place) << place.error().message;
  EXPECT_EQ(place->path, (base / kAppId).string());
  struct stat st {};
  ASSERT_EQ(::fstat(place->folder.get(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FindInstancePlace,
    ::testing::Values(
        PlaceCase{"RuntimeFolder", "private", true, "", Base::Runtime},
        PlaceCase{"NoRuntimeFolder", "", true, "", Base::Cache},
        PlaceCase{"RelativeRuntimeFolder", "relative", true, "", Base::Cache},
        PlaceCase{"RuntimeFolderOpenToOthers", "open", true, "", Base::Cache},
        PlaceCase{"RuntimeFolderOfAnotherUser", "foreign", true, "", Base::Cache, true},
        PlaceCase{"OwnFolderWithAWideMode", "private", true, "wide", Base::Runtime},
        PlaceCase{"CacheFolderMadeByAnotherUser", "", true, "foreign", Base::Nowhere, true},
        PlaceCase{"NeitherFolder", "", false, "", Base::Nowhere}),
    [](const auto& info) { return std::string(info.param.name); });

// A later launch reaches the listening one with its arguments and working directory, and counts
// as handed over.
TEST(ClaimInstance, TheSecondClaimHandsItsLaunchToTheFirst) {
  Scratch scratch;
  const InstancePlace place = place_in(scratch.path());
  std::vector<LaunchMessage> heard;
  ClaimedSocket first =
      claim_instance(place, {}, [&](LaunchMessage m) { heard.push_back(std::move(m)); });
  ASSERT_EQ(first.claim, SocketClaim::Listening) << first.why;

  const LaunchMessage launch{{"vellumo-desktop", "https://example.org/"}, "/tmp"};
  pid_t child = ::fork();
  if (child == 0) {
    ClaimedSocket second = claim_instance(place, launch, [](LaunchMessage) {});
    ::_exit(second.claim == SocketClaim::HandedOver ? 0 : 1);
  }
  EXPECT_EQ(wait_child(child, 10s), 0) << "the second claim did not hand over";
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard.front(), launch);
}

// A FIFO where the lock belongs is no lock of this program's: the launch neither waits at it nor
// takes a lock on it, and runs on its own.
TEST(ClaimInstance, AFifoInTheLocksPlaceDoesNotHoldTheLaunch) {
  Scratch scratch;
  const InstancePlace place = place_in(scratch.path());
  ASSERT_EQ(::mkfifo(lock_path(place).c_str(), 0600), 0);
  pid_t launch = ::fork();
  if (launch == 0) {
    ClaimedSocket claimed = claim_instance(place, {}, [](LaunchMessage) {});
    ::_exit(claimed.claim == SocketClaim::Unavailable ? 0 : 1);
  }
  EXPECT_EQ(wait_child(launch, 5s), 0) << "the launch waited at the FIFO, or claimed through it";
}

// A run that was killed leaves its lock file and its socket behind: the next start listens at
// once all the same.
TEST(ClaimInstance, FilesOfAKilledHolderDoNotBlockTheNextStart) {
  Scratch scratch;
  const InstancePlace place = place_in(scratch.path());
  pid_t holder = fork_holding([&] {
    static ClaimedSocket held = claim_instance(place, {}, [](LaunchMessage) {});
    if (held.claim != SocketClaim::Listening)
      ::_exit(1);
  });
  ASSERT_GT(holder, 0);
  end_child(holder);
  ASSERT_TRUE(fs::exists(lock_path(place)));
  ASSERT_TRUE(fs::is_socket(socket_path(place)));

  const auto start = Clock::now();
  ClaimedSocket next = claim_instance(place, {}, [](LaunchMessage) {});
  EXPECT_EQ(next.claim, SocketClaim::Listening) << next.why;
  EXPECT_LT(Clock::now() - start, 1s);
}

enum class Stall { NeverAccepts, ReadsButNeverAnswers, QueueFull };

struct StallCase {
  const char* name;
  Stall stall;
  friend void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }
};

class AStalledHolder : public ::testing::TestWithParam<StallCase> {};

// A process of the same user holds the lock but does not answer launches: each launch gives up at
// its deadline, neither hanging in connect() nor counting as handed over, and says that the
// holder did not answer (it lives: the kernel would have dropped its lock otherwise).
TEST_P(AStalledHolder, LeavesTheLaunchUnhandedAtItsDeadline) {
  Scratch scratch;
  const InstancePlace place = place_in(scratch.path());
  const Stall stall = GetParam().stall;
  pid_t holder = fork_holding([&] {
    int fd = hold_place(place, stall == Stall::QueueFull ? 0 : 16);
    if (fd < 0)
      ::_exit(2);
    if (stall == Stall::QueueFull) {
      // Connections nobody takes fill the queue, as earlier launches would.
      socklen_t length = 0;
      const sockaddr_un address = address_of(socket_path(place), length);
      for (int i = 0; i < 4; ++i) {
        int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        (void)::connect(c, reinterpret_cast<const sockaddr*>(&address), length);
      }
    }
    if (stall == Stall::ReadsButNeverAnswers) {
      std::thread([fd] {
        for (;;) {
          int peer = ::accept(fd, nullptr, nullptr);
          char buffer[4096];
          while (peer >= 0 && ::read(peer, buffer, sizeof(buffer)) > 0) {
          }
        }
      }).detach();
    }
  });
  ASSERT_GT(holder, 0);

  const ClaimLimits limits{.answer_timeout = 500ms};
  pid_t launch = ::fork();
  if (launch == 0) {
    ClaimedSocket claim = claim_instance(
        place, {{"x"}, "/"}, [](LaunchMessage) {}, limits);
    ::_exit(claim.claim == SocketClaim::NoAnswer && !claim.why.empty() ? 0 : 1);
  }
  const auto start = Clock::now();
  EXPECT_EQ(wait_child(launch, 10s), 0)
      << "the launch did not give up, or did not say that the holder did not answer";
  EXPECT_LT(Clock::now() - start, 3s);
  end_child(holder);
}

INSTANTIATE_TEST_SUITE_P(Holders, AStalledHolder,
                         ::testing::Values(StallCase{"NeverAccepts", Stall::NeverAccepts},
                                           StallCase{"ReadsButNeverAnswers",
                                                     Stall::ReadsButNeverAnswers},
                                           StallCase{"QueueFull", Stall::QueueFull}),
                         [](const auto& info) { return std::string(info.param.name); });

// Idle connections take at most the listener's cap, are dropped at the peer deadline, and a
// launch after them is heard.
TEST(ClaimInstance, TheListenerKeepsAtMostItsCapOfConnections) {
  Scratch scratch;
  const InstancePlace place = place_in(scratch.path());
  std::vector<LaunchMessage> heard;
  const ClaimLimits limits{.peer_timeout = 300ms, .max_peers = 4};
  ClaimedSocket listening = claim_instance(
      place, {}, [&](LaunchMessage m) { heard.push_back(std::move(m)); }, limits);
  ASSERT_EQ(listening.claim, SocketClaim::Listening) << listening.why;

  socklen_t length = 0;
  const sockaddr_un address = address_of(socket_path(place), length);
  std::vector<UniqueFd> idle;
  for (int i = 0; i < 10; ++i) {
    idle.emplace_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ASSERT_EQ(::connect(idle.back().get(), reinterpret_cast<const sockaddr*>(&address), length), 0);
  }
  const std::size_t before = open_fds();
  std::size_t most = 0;
  iterate_until(
      [&] {
        most = std::max(most, open_fds() - before);
        return false;
      },
      200ms);
  EXPECT_EQ(most, limits.max_peers) << "connections the listener held at once";

  pid_t launch = ::fork();
  if (launch == 0) {
    ClaimedSocket claim = claim_instance(place, {{"late"}, "/"}, [](LaunchMessage) {});
    ::_exit(claim.claim == SocketClaim::HandedOver ? 0 : 1);
  }
  EXPECT_EQ(wait_child(launch, 10s), 0) << "the launch behind the idle connections was not heard";
  EXPECT_EQ(heard.size(), 1u);
}

struct CrowdCase {
  const char* name;
  ClaimLimits limits;
  friend void PrintTo(const CrowdCase& c, std::ostream* os) { *os << c.name; }
};

class SilentPeers : public ::testing::TestWithParam<CrowdCase> {};

// A program of the same user keeps as many connections open as the listener takes, sends nothing
// on them, and opens a new one whenever one is closed. A launch is still heard at once, far
// inside its deadline: neither waiting for the silent peers to run out of time, nor counting as
// unanswered.
TEST_P(SilentPeers, DoNotKeepALaunchWaiting) {
  Scratch scratch;
  const InstancePlace place = place_in(scratch.path());
  const ClaimLimits limits = GetParam().limits;
  std::vector<LaunchMessage> heard;
  ClaimedSocket listening = claim_instance(
      place, {}, [&](LaunchMessage m) { heard.push_back(std::move(m)); }, limits);
  ASSERT_EQ(listening.claim, SocketClaim::Listening) << listening.why;

  socklen_t length = 0;
  const sockaddr_un address = address_of(socket_path(place), length);
  int crowd_ready[2];
  ASSERT_EQ(::pipe(crowd_ready), 0);
  pid_t crowd = ::fork();
  if (crowd == 0) {
    // Never waits in connect(): a connection the queue has no room for is tried again later.
    auto connect_one = [&] {
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        fd = -1;
      }
      return fd;
    };
    std::vector<pollfd> fds;
    for (std::size_t i = 0; i < limits.max_peers; ++i)
      fds.push_back(pollfd{connect_one(), POLLIN, 0});
    char c = 1;
    (void)!::write(crowd_ready[1], &c, 1);
    for (;;) {
      (void)::poll(fds.data(), fds.size(), 20);
      for (auto& p : fds) {
        if (p.fd < 0 || p.revents != 0) {
          if (p.fd >= 0)
            ::close(p.fd);
          p.fd = connect_one();
          p.revents = 0;
        }
      }
    }
  }
  ::close(crowd_ready[1]);
  pollfd ready{crowd_ready[0], POLLIN, 0};
  char c = 0;
  const bool crowd_connected = ::poll(&ready, 1, 5000) == 1 && ::read(crowd_ready[0], &c, 1) == 1;
  ::close(crowd_ready[0]);
  if (!crowd_connected)
    end_child(crowd);
  ASSERT_TRUE(crowd_connected) << "the silent connections were not opened";
  // The listener takes the crowd in before the launch comes.
  iterate_until([] { return false; }, 100ms);

  pid_t launch = ::fork();
  if (launch == 0) {
    ClaimedSocket claim = claim_instance(
        place, {{"behind-the-crowd"}, "/"}, [](LaunchMessage) {}, limits);
    ::_exit(claim.claim == SocketClaim::HandedOver ? 0 : 1);
  }
  const auto start = Clock::now();
  const std::optional<int> status = wait_child(launch, limits.answer_timeout + 5s);
  const auto took = Clock::now() - start;
  end_child(crowd);
  EXPECT_EQ(status, 0) << "the launch was not handed over";
  EXPECT_LT(took, limits.answer_timeout / 4) << "the launch waited most of its deadline";
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard.front().args, std::vector<std::string>{"behind-the-crowd"});
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SilentPeers,
    ::testing::Values(CrowdCase{"TheClientsOwn", ClaimLimits{}},
                      // Peers given as long as a launch: only dropping the oldest makes room.
                      CrowdCase{"PeersMayTakeAsLongAsALaunch",
                                ClaimLimits{.answer_timeout = 5000ms, .peer_timeout = 5000ms}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a peer running as the same user is heard; anyone else's message is dropped unread, even
// where others may reach the socket.
TEST(ClaimInstance, TheListenerHearsOnlyTheSameUser) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to run a peer as another user";
  Scratch scratch;
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0777), 0);
  const InstancePlace place = place_in(scratch.path());
  std::vector<LaunchMessage> heard;
  ClaimedSocket listening =
      claim_instance(place, {}, [&](LaunchMessage m) { heard.push_back(std::move(m)); });
  ASSERT_EQ(listening.claim, SocketClaim::Listening) << listening.why;
  ASSERT_EQ(::chmod(socket_path(place).c_str(), 0777), 0);
  const std::string message = support::encode_launch(LaunchMessage{{"intruder"}, "/"});

  pid_t stranger = ::fork();
  if (stranger == 0) {
    if (!become_nobody())
      ::_exit(2);
    send_raw(place, message);
    ::_exit(0);
  }
  // The stranger's connection is over (or was never heard) before the check.
  EXPECT_EQ(wait_child(stranger, 10s), 0);
  iterate_until([] { return false; }, 300ms);
  EXPECT_TRUE(heard.empty()) << "a launch of another user was heard";

  pid_t same = ::fork();
  if (same == 0) {
    send_raw(place, message);
    ::_exit(0);
  }
  EXPECT_EQ(wait_child(same, 10s), 0);
  EXPECT_EQ(heard.size(), 1u) << "the same user was not heard";
}

struct ForeignCase {
  const char* name;
  bool foreign_lock;  // else this user holds the lock and another user put the socket there
  friend void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }
};

class AnotherUserAtThePlace : public ::testing::TestWithParam<ForeignCase> {};

// What another user holds at the meeting point is not an instance of this user: the launch
// neither hands over to it nor waits for it, and tells why.
TEST_P(AnotherUserAtThePlace, IsNotHandedTheLaunch) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to hold the place as another user";
  Scratch scratch;
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0777), 0);
  const InstancePlace place = place_in(scratch.path());
  const bool foreign_lock = GetParam().foreign_lock;
  pid_t ours = -1;
  if (!foreign_lock) {
    ours = fork_holding([&] {
      int lock = ::open(lock_path(place).c_str(), O_RDWR | O_CREAT, 0600);
      if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
        ::_exit(2);
    });
    ASSERT_GT(ours, 0);
  }
  pid_t squatter = fork_holding([&] {
    if (!become_nobody())
      ::_exit(2);
    if (foreign_lock) {
      if (hold_place(place, 16) < 0)
        ::_exit(2);
      return;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    socklen_t length = 0;
    const sockaddr_un address = address_of(socket_path(place), length);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(fd, 16) != 0)
      ::_exit(2);
  });
  ASSERT_GT(squatter, 0);
  const auto start = Clock::now();
  ClaimedSocket claim = claim_instance(place, {{"x"}, "/"}, [](LaunchMessage) {});
  EXPECT_EQ(claim.claim, SocketClaim::Unavailable);
  EXPECT_FALSE(claim.why.empty());
  EXPECT_LT(Clock::now() - start, 1s);
  end_child(squatter);
  if (ours > 0)
    end_child(ours);
}

INSTANTIATE_TEST_SUITE_P(Squatters, AnotherUserAtThePlace,
                         ::testing::Values(ForeignCase{"HoldsTheLock", true},
                                           ForeignCase{"PutTheSocketThere", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::shell::gtk
