#include "shell/gtk/process/instance_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <glib-unix.h>
#include <glib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <utility>

#include "core/files/owner_only.h"
#include "core/files/paths.h"
#include "core/support/errno_text.h"
#include "glib_owners/owners.h"

namespace vellumo::shell::gtk {
namespace {

using Clock = std::chrono::steady_clock;

// Far more than any argument list; a peer sending more is not a launch of this program.
constexpr std::size_t kMaxMessage = 1024 * 1024;
constexpr char kReceipt = '\x06';
constexpr int kBacklog = 16;
// The lock's holder may not listen yet when another launch connects (it took the lock a moment
// ago), or may be going away; how long that launch pauses before it tries both again.
constexpr std::chrono::milliseconds kRetryPause{20};
constexpr mode_t kOwnerOnly = 0700;

std::string lock_name(const InstancePlace& place) {
  return place.stem + ".lock";
}

std::string socket_name(const InstancePlace& place) {
  return place.stem + ".socket";
}

// The socket's address through the open folder: short whatever the folder's path, and it names
// the folder that was checked, not whatever its path leads to later.
std::optional<sockaddr_un> socket_address(const InstancePlace& place, socklen_t& length) {
  const std::string path =
      "/proc/self/fd/" + std::to_string(place.folder.get()) + "/" + socket_name(place);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path))
    return std::nullopt;
  std::memcpy(address.sun_path, path.data(), path.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return address;
}

bool same_user(int fd) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof(peer) &&
         peer.uid == ::geteuid();
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// A folder owned by this user, with no access for anyone else.
bool private_to_user(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// `name` in `base`, owner-only; refused when another user owns it.
Result<UniqueFd> own_folder(int base, const std::string& name, const std::string& path) {
  auto folder = files::owner_only_folder_at(base, name, path);
  if (!folder)
    return fail(folder.error().message);
  return std::move(folder).value();
}

class Listener final : public InstanceListener {
 public:
  Listener(UniqueFd folder, std::string socket_name, UniqueFd lock, UniqueFd socket,
           OnLaunch on_launch, const ClaimLimits& limits)
      : folder_(std::move(folder)),
        socket_name_(std::move(socket_name)),
        lock_(std::move(lock)),
        socket_(std::move(socket)),
        on_launch_(std::move(on_launch)),
        limits_(limits) {
    accept_watch_ = glib::Source(g_unix_fd_add(socket_.get(), G_IO_IN, &on_accept, this));
  }

  ~Listener() override {
    peers_.clear();
    accept_watch_ = glib::Source();
    // Still under the lock: no other launch can have bound a socket of its own there yet.
    (void)::unlinkat(folder_.get(), socket_name_.c_str(), 0);
  }

 private:
  struct Peer {
    Listener* owner = nullptr;
    UniqueFd fd;
    std::uint64_t serial = 0;  // order of acceptance: the smallest is the oldest
    std::string received;
    glib::Source watch;
    glib::Source timeout;
  };

  enum class Read { More, Done };

  void drop(int fd) { peers_.erase(fd); }

  // Room for one more peer: the oldest goes. A launch's message is read when its connection is
  // taken, so the peers kept are the ones that have not sent theirs; the oldest of them has had
  // the longest time to do so.
  void make_room() {
    if (peers_.size() < limits_.max_peers || peers_.empty())
      return;
    auto oldest = peers_.begin();
    for (auto it = peers_.begin(); it != peers_.end(); ++it) {
      if (it->second->serial < oldest->second->serial)
        oldest = it;
    }
    peers_.erase(oldest);
  }

  // Reads what `peer` has sent so far. Done when the peer is finished with, and then dropped: a
  // whole launch is confirmed and handed to `on_launch`, which the caller runs last.
  Read read_from(Peer& peer, std::optional<LaunchMessage>& message) {
    const int fd = peer.fd.get();
    char buffer[4096];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof(buffer));
      if (n > 0) {
        peer.received.append(buffer, static_cast<std::size_t>(n));
        if (peer.received.size() > kMaxMessage) {
          drop(fd);
          return Read::Done;
        }
        continue;
      }
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0 && errno == EAGAIN)
        return Read::More;
      // The end of the message, or a broken connection.
      if (n == 0)
        message = support::decode_launch(peer.received);
      if (message)
        (void)::send(fd, &kReceipt, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      drop(fd);
      return Read::Done;
    }
  }

  // One connection per call; the loop calls again while more wait.
  static gboolean on_accept(int fd, GIOCondition, gpointer data) {
    auto* self = static_cast<Listener*>(data);
    self->make_room();
    UniqueFd accepted(::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!accepted || !same_user(accepted.get()))
      return G_SOURCE_CONTINUE;
    auto p = std::make_unique<Peer>();
    Peer& peer = *p;
    peer.owner = self;
    peer.serial = self->next_serial_++;
    const int key = accepted.get();
    peer.fd = std::move(accepted);
    self->peers_[key] = std::move(p);
    // A launch has usually sent its whole message by now: answer it at once.
    std::optional<LaunchMessage> message;
    if (self->read_from(peer, message) == Read::Done) {
      if (message)
        self->on_launch_(std::move(*message));
      return G_SOURCE_CONTINUE;
    }
    peer.watch =
        glib::Source(g_unix_fd_add(key, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                   &Listener::on_readable, &peer));
    peer.timeout = glib::Source(g_timeout_add(
        static_cast<guint>(self->limits_.peer_timeout.count()), &Listener::on_slow, &peer));
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_readable(int, GIOCondition, gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    Listener* self = peer->owner;
    std::optional<LaunchMessage> message;
    if (self->read_from(*peer, message) == Read::More)
      return G_SOURCE_CONTINUE;
    // The peer, and this source with it, is gone.
    if (message)
      self->on_launch_(std::move(*message));
    return G_SOURCE_REMOVE;
  }

  static gboolean on_slow(gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    peer->owner->drop(peer->fd.get());
    return G_SOURCE_REMOVE;
  }

  UniqueFd folder_;
  std::string socket_name_;
  UniqueFd lock_;  // held for as long as this instance listens
  UniqueFd socket_;
  OnLaunch on_launch_;
  ClaimLimits limits_;
  glib::Source accept_watch_;
  std::uint64_t next_serial_ = 0;
  std::map<int, std::unique_ptr<Peer>> peers_;
};

int millis_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on `fd` until the deadline; false at the deadline.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int left = millis_left(deadline);
    if (left == 0)
      return false;
    const int r = ::poll(&p, 1, left);
    if (r < 0 && errno == EINTR)
      continue;
    return r > 0;
  }
}

bool send_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno == EAGAIN) {
      if (!wait_for(fd, POLLOUT, deadline))
        return false;
      continue;
    }
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

enum class HandOver {
  Received,   // the instance confirmed it
  Retry,      // nobody listens yet, the queue is full, or the instance went away meanwhile
  NoAnswer,   // connected, but no receipt before the deadline
  OtherUser,  // the socket belongs to someone else
  Failed
};

HandOver hand_over(const InstancePlace& place, const LaunchMessage& message,
                   Clock::time_point deadline, std::string& why) {
  socklen_t length = 0;
  const auto address = socket_address(place, length);
  if (!address) {
    why = "the socket's address is too long";
    return HandOver::Failed;
  }
  // Never blocks: a full queue is EAGAIN, not a wait in connect().
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) {
    why = errno_text(errno);
    return HandOver::Failed;
  }
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), length) != 0) {
    why = errno_text(errno);
    return errno == ECONNREFUSED || errno == ENOENT || errno == EAGAIN ? HandOver::Retry
                                                                       : HandOver::Failed;
  }
  if (!same_user(fd.get())) {
    why = "the socket is held by another user";
    return HandOver::OtherUser;
  }
  if (!send_all(fd.get(), support::encode_launch(message), deadline)) {
    why = "the instance did not take the launch";
    return millis_left(deadline) == 0 ? HandOver::NoAnswer : HandOver::Retry;
  }
  ::shutdown(fd.get(), SHUT_WR);
  if (!wait_for(fd.get(), POLLIN, deadline)) {
    why = "no receipt before the deadline";
    return HandOver::NoAnswer;
  }
  char c = 0;
  if (::recv(fd.get(), &c, 1, MSG_DONTWAIT) == 1 && c == kReceipt)
    return HandOver::Received;
  // Closed without a receipt: the instance is ending, and its lock with it.
  why = "the instance closed the connection";
  return HandOver::Retry;
}

// Listens at `place` under `lock`, which this process holds.
ClaimedSocket listen_at(const InstancePlace& place, UniqueFd lock,
                        InstanceListener::OnLaunch on_launch, const ClaimLimits& limits) {
  // Left by a run that ended without removing it; the lock says nobody listens there any more.
  if (::unlinkat(place.folder.get(), socket_name(place).c_str(), 0) != 0 && errno != ENOENT)
    return {SocketClaim::Unavailable, nullptr, errno_text("cannot remove the old socket", errno)};
  socklen_t length = 0;
  const auto address = socket_address(place, length);
  if (!address)
    return {SocketClaim::Unavailable, nullptr, "the socket's address is too long"};
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket || ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), length) != 0 ||
      ::listen(socket.get(), kBacklog) != 0)
    return {SocketClaim::Unavailable, nullptr, errno_text("cannot listen", errno)};
  UniqueFd folder(::fcntl(place.folder.get(), F_DUPFD_CLOEXEC, 0));
  if (!folder)
    return {SocketClaim::Unavailable, nullptr, errno_text(errno)};
  return {SocketClaim::Listening,
          std::make_unique<Listener>(std::move(folder), socket_name(place), std::move(lock),
                                     std::move(socket), std::move(on_launch), limits),
          ""};
}

}  // namespace

std::string instance_stem(std::string_view host, std::string_view display) {
  std::string both(host);
  both += '\n';
  both += display;
  char hash[17];
  std::snprintf(hash, sizeof(hash), "%016llx", static_cast<unsigned long long>(fnv1a(both)));
  return std::string("instance-") + hash;
}

Result<InstancePlace> find_instance_place(std::string_view app_id, std::string_view runtime_dir,
                                          std::string_view cache_dir, std::string stem) {
  const std::string name(app_id);
  std::string why = "no runtime folder";
  // The runtime folder is the user's own by the XDG rule; one that is not is passed over.
  if (!runtime_dir.empty() && g_path_is_absolute(std::string(runtime_dir).c_str())) {
    const std::string base(runtime_dir);
    UniqueFd fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (fd && ::fstat(fd.get(), &st) == 0 && private_to_user(st)) {
      const std::string path = files::join(base, name);
      auto folder = own_folder(fd.get(), name, path);
      if (folder)
        return InstancePlace{std::move(folder).value(), path, std::move(stem)};
      why = folder.error().message;
    } else {
      why = base + " is not a runtime folder of this user";
    }
  }
  if (cache_dir.empty() || !g_path_is_absolute(std::string(cache_dir).c_str()))
    return fail(why + ", and no absolute cache folder");
  const std::string base(cache_dir);
  if (g_mkdir_with_parents(base.c_str(), kOwnerOnly) != 0)
    return fail(errno_text("cannot create " + base, errno));
  UniqueFd fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd)
    return fail(errno_text("cannot open " + base, errno));
  const std::string path = files::join(base, name);
  auto folder = own_folder(fd.get(), name, path);
  if (!folder)
    return fail(folder.error());
  return InstancePlace{std::move(folder).value(), path, std::move(stem)};
}

ClaimedSocket claim_instance(const InstancePlace& place, const LaunchMessage& message,
                             InstanceListener::OnLaunch on_launch, const ClaimLimits& limits) {
  const auto deadline = Clock::now() + limits.answer_timeout;
  // Not blocking: a FIFO under the lock's name would hold the launch before any window.
  Result<UniqueFd> opened =
      files::open_regular_at(place.folder.get(), lock_name(place), O_RDWR | O_CREAT, 0600);
  if (!opened)
    return {SocketClaim::Unavailable, nullptr, "cannot open the lock: " + opened.error().message};
  UniqueFd lock = std::move(opened).value();
  struct stat st {};
  if (::fstat(lock.get(), &st) != 0 || st.st_uid != ::geteuid())
    return {SocketClaim::Unavailable, nullptr, "the lock belongs to another user"};
  std::string why;
  for (;;) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0)
      return listen_at(place, std::move(lock), std::move(on_launch), limits);
    if (errno != EWOULDBLOCK && errno != EINTR)
      return {SocketClaim::Unavailable, nullptr, errno_text("cannot lock", errno)};
    switch (hand_over(place, message, deadline, why)) {
      case HandOver::Received:
        return {SocketClaim::HandedOver, nullptr, ""};
      case HandOver::Retry:
        break;
      case HandOver::NoAnswer:
        return {SocketClaim::NoAnswer, nullptr, why};
      case HandOver::OtherUser:
      case HandOver::Failed:
        return {SocketClaim::Unavailable, nullptr, why};
    }
    // The lock is still held, so its holder lives: it did not answer.
    if (millis_left(deadline) == 0)
      return {SocketClaim::NoAnswer, nullptr, why};
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
        kRetryPause, std::chrono::milliseconds(millis_left(deadline))));
  }
}

}  // namespace vellumo::shell::gtk
