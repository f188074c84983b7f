/*
 * Decides at start whether this process becomes the program's one instance or hands its launch to
 * the instance already running. The first process to bind the abstract name listens. Each later
 * launch connects, sends its encoded working directory and arguments, closes its writing side and
 * waits for a one-byte receipt. The Listener accepts peers of the same user, collects their bytes
 * until end of stream, answers a valid message with the receipt and then passes it to on_launch.
 */
#include "shell/gtk/instance_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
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

namespace vellumo::shell::gtk {
namespace {

constexpr std::string_view kMagic = "vellumo-launch-1";
// Far more than any argument list; a peer sending more is not a launch of this program.
constexpr std::size_t kMaxMessage = 1024 * 1024;
constexpr char kReceipt = '\x06';
// A peer that connected but does not finish its message in this time is dropped.
constexpr guint kPeerTimeoutSeconds = 5;
// The first process to bind may not listen yet when another connects; how often and how long
// the others try again.
constexpr int kClaimAttempts = 100;
// With 100 attempts 10 ms apart, a launch gives up after roughly a second of failed binds and
// connects.
constexpr std::chrono::milliseconds kClaimPause{10};

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  // A moved-from Fd holds -1, which the destructor skips; move assignment swaps, so the old
  // descriptor is closed along with the source object.
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// A GLib source id with an owner: removed when the owner goes.
class SourceId {
 public:
  SourceId() = default;
  explicit SourceId(guint id) : id_(id) {}
  SourceId(SourceId&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  SourceId& operator=(SourceId&& o) noexcept {
    std::swap(id_, o.id_);
    return *this;
  }
  SourceId(const SourceId&) = delete;
  SourceId& operator=(const SourceId&) = delete;
  ~SourceId() {
    if (id_ != 0)
      g_source_remove(id_);
  }

 private:
  guint id_ = 0;
};

// The leading NUL puts the name in the abstract namespace, and the length counts only the name's
// bytes after it, with no terminator; a longer name is cut to sun_path's size minus one. For a
// 20-byte name, the length is sun_path's offset plus 21.
sockaddr_un abstract_address(const std::string& name, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t n = std::min(name.size(), sizeof(address.sun_path) - 1);
  address.sun_path[0] = '\0';
  std::memcpy(address.sun_path + 1, name.data(), n);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return address;
}

// SO_PEERCRED gives the credentials the peer had when the connection was made; anything short of a
// full ucred carrying this effective uid counts as another user.
bool same_user(int fd) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof(peer) &&
         peer.uid == ::geteuid();
}

// 64-bit FNV-1a: each byte is XORed in and the hash is then multiplied; instance_socket_name
// prints the result as 16 hex digits.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

class Listener final : public InstanceListener {
 public:
  Listener(Fd fd, OnLaunch on_launch) : fd_(std::move(fd)), on_launch_(std::move(on_launch)) {
    watch_ = SourceId(g_unix_fd_add(fd_.get(), G_IO_IN, &Listener::on_accept, this));
  }

 private:
  struct Peer {
    Listener* owner = nullptr;
    Fd fd;
    std::string received;
    SourceId watch;
    SourceId timeout;
  };

  static gboolean on_accept(int fd, GIOCondition, gpointer data) {
    auto* self = static_cast<Listener*>(data);
    for (;;) {
      // The listening socket is non-blocking, so accept4 fails once the queue is empty and the
      // loop ends there; a peer of another user is closed at once when its Fd leaves scope.
      Fd peer(::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (peer.get() < 0)
        return G_SOURCE_CONTINUE;
      if (!same_user(peer.get()))
        continue;
      auto p = std::make_unique<Peer>();
      p->owner = self;
      const int key = peer.get();
      p->fd = std::move(peer);
      // Peers are keyed by descriptor, which stays unique while open; each peer gets a read watch
      // and a deadline, and both are removed when the Peer is erased.
      p->watch =
          SourceId(g_unix_fd_add(key, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                 &Listener::on_readable, p.get()));
      p->timeout =
          SourceId(g_timeout_add_seconds(kPeerTimeoutSeconds, &Listener::on_slow, p.get()));
      self->peers_[key] = std::move(p);
    }
  }

  static gboolean on_readable(int fd, GIOCondition, gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    Listener* self = peer->owner;
    char buffer[4096];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof(buffer));
      if (n > 0) {
        peer->received.append(buffer, static_cast<std::size_t>(n));
        // Past kMaxMessage bytes the peer is dropped without a receipt.
        if (peer->received.size() > kMaxMessage) {
          self->peers_.erase(fd);
          return G_SOURCE_REMOVE;
        }
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return G_SOURCE_CONTINUE;
      // The end of the message, or a broken connection.
      std::optional<LaunchMessage> message;
      // Only end of stream, caused by the launcher shutting its writing side, counts as a complete
      // message; on a read error the bytes received are dropped.
      if (n == 0)
        message = decode_launch(peer->received);
      if (message)
        (void)::send(fd, &kReceipt, 1, MSG_NOSIGNAL);
      // The receipt goes out before the peer is erased, and on_launch runs only after that, so a
      // slow handler does not keep the launcher waiting; `peer` is gone from here on, and only
      // `self` and `message` are used.
      self->peers_.erase(fd);
      if (message)
        self->on_launch_(std::move(*message));
      return G_SOURCE_REMOVE;
    }
  }

  static gboolean on_slow(gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    peer->owner->peers_.erase(peer->fd.get());
    return G_SOURCE_REMOVE;
  }

  // Peers go before the listening socket's watch and the socket.
  Fd fd_;
  OnLaunch on_launch_;
  SourceId watch_;
  std::map<int, std::unique_ptr<Peer>> peers_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; after a short send, the
    // loop sends the rest.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Waits for the receipt with a deadline; false if none came.
bool receipt_arrives(int fd, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The time left is computed again each round, so a retry after EINTR does not lengthen the
    // wait; a peer that closes without the receipt byte counts as no receipt.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0)
      return false;
    char c = 0;
    return ::recv(fd, &c, 1, 0) == 1 && c == kReceipt;
  }
}

}  // namespace

// Each field ends in a NUL: the magic, then the working directory, then every argument. For cwd
// "/tmp" and args {"-x"} the result is the magic, NUL, "/tmp", NUL, "-x", NUL.
std::string encode_launch(const LaunchMessage& message) {
  std::string out(kMagic);
  out += '\0';
  out += message.cwd;
  out += '\0';
  for (const auto& arg : message.args) {
    out += arg;
    out += '\0';
  }
  return out;
}

std::optional<LaunchMessage> decode_launch(std::string_view bytes) {
  std::vector<std::string> fields;
  // Bytes left after the last NUL mean the message was cut off; empty fields, such as an empty
  // argument, are kept.
  while (!bytes.empty()) {
    auto end = bytes.find('\0');
    if (end == std::string_view::npos)
      return std::nullopt;  // cut off
    fields.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
  if (fields.size() < 2 || fields[0] != kMagic)
    return std::nullopt;
  LaunchMessage out;
  out.cwd = std::move(fields[1]);
  out.args.assign(std::make_move_iterator(fields.begin() + 2),
                  std::make_move_iterator(fields.end()));
  return out;
}

// For uid 1000 the name is the app id, ".instance.1000." and 16 hex digits of the display's hash;
// the 17-byte buffer holds those digits plus snprintf's terminator.
std::string instance_socket_name(std::string_view app_id, uid_t uid, std::string_view display) {
  char hash[17];
  std::snprintf(hash, sizeof(hash), "%016llx", static_cast<unsigned long long>(fnv1a(display)));
  return std::string(app_id) + ".instance." + std::to_string(uid) + "." + hash;
}

ClaimedSocket claim_instance_socket(const std::string& name, const LaunchMessage& message,
                                    InstanceListener::OnLaunch on_launch,
                                    std::chrono::milliseconds answer_timeout) {
  socklen_t length = 0;
  const sockaddr_un address = abstract_address(name, length);
  const auto* raw = reinterpret_cast<const sockaddr*>(&address);
  std::string why = "no answer";
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    // Each round makes its own sockets, and their Fd closes them at the end of the round unless
    // one is handed to a Listener; the listening socket is non-blocking because the Listener's
    // accept loop depends on that.
    Fd own(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (own.get() < 0)
      return {SocketClaim::Unavailable, nullptr, std::strerror(errno)};
    if (::bind(own.get(), raw, length) == 0) {
      if (::listen(own.get(), 16) != 0)
        return {SocketClaim::Unavailable, nullptr, std::strerror(errno)};
      return {SocketClaim::Listening,
              std::make_unique<Listener>(std::move(own), std::move(on_launch)), ""};
    }
    // Any bind error other than the name being taken means this process can neither become the
    // instance nor reach one.
    if (errno != EADDRINUSE)
      return {SocketClaim::Unavailable, nullptr, std::strerror(errno)};

    Fd other(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (other.get() < 0)
      return {SocketClaim::Unavailable, nullptr, std::strerror(errno)};
    if (::connect(other.get(), raw, length) == 0) {
      // Whoever holds the name: only an instance of this user is handed the launch.
      if (!same_user(other.get()))
        return {SocketClaim::Unavailable, nullptr, "the name is held by another user"};
      if (!write_all(other.get(), encode_launch(message))) {
        why = "the instance closed the connection";
      } else {
        ::shutdown(other.get(), SHUT_WR);
        // A busy instance reads the launch once its loop is free again; it came in either way.
        (void)receipt_arrives(other.get(), answer_timeout);
        return {SocketClaim::HandedOver, nullptr, ""};
      }
    } else {
      why = std::strerror(errno);
    }
    // Bound but not listening yet (another launch won the race a moment ago), or the holder just
    // ended: try both again.
    std::this_thread::sleep_for(kClaimPause);
  }
  return {SocketClaim::Unavailable, nullptr, why};
}

}  // namespace vellumo::shell::gtk
