#pragma once
// The meeting point of launches of the program, one per user and display: a lock file and a Unix
// socket in a folder that only the user can create things in. The launch that holds the lock is
// the running instance and listens on the socket; every other launch hands its arguments over
// there and counts as handed over only once the instance has answered with a receipt. The kernel
// drops the lock of a process that ends in any way, so files a crashed run leaves behind never
// block the next start. A lock that is held means a live instance: one that does not answer in
// time (stopped, or hung) is reported as such, never treated as absent, because a second instance
// would share the first one's data folders. The listener answers a launch within a fraction of
// the launch's deadline whatever other connections do: a peer gets a short time to send its
// message, and a full table of peers makes room by dropping the oldest. Both ends still check
// that the other runs as the same user.
//
// Threads: find_instance_place and claim_instance run on the main thread before the event loop
// (they wait, with a deadline); the listener's callbacks run on the main thread inside the loop.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/unique_fd.h"
#include "core/support/launch_message.h"
#include "core/support/result.h"

namespace vellumo::shell::gtk {

using files::UniqueFd;
using support::LaunchMessage;

// The stem of the lock's and the socket's names for one display of one host. The host goes in as
// well, so that machines sharing a home folder (the fallback below) never meet; both are hashed,
// so that any display name fits.
std::string instance_stem(std::string_view host, std::string_view display);

// Where launches of this user meet: the folder, opened and checked, and the stem of the names.
struct InstancePlace {
  UniqueFd folder;
  std::string path;  // for messages only; everything goes through `folder`
  std::string stem;
};

// The folder `app_id` in `runtime_dir` (XDG_RUNTIME_DIR) when that is absolute and private to this
// user (owned by the user, no access for group or others), else in `cache_dir` (the user's cache
// folder, absolute; the same fallback GLib takes). Either way the folder is made owner-only, and
// refused when another user owns it. An error when neither base serves: the launch then runs alone.
Result<InstancePlace> find_instance_place(std::string_view app_id, std::string_view runtime_dir,
                                          std::string_view cache_dir, std::string stem);

class InstanceListener {
 public:
  using OnLaunch = std::function<void(LaunchMessage)>;
  virtual ~InstanceListener() = default;
};

struct ClaimLimits {
  // How long a launch tries to reach the running instance and waits for its receipt, in all.
  std::chrono::milliseconds answer_timeout{5000};
  // How long the running instance gives a connected peer to send its whole message. A launch
  // sends it right after connecting, so it is there when the peer is taken; far below
  // `answer_timeout`, so that peers that stay silent cannot outwait a launch.
  std::chrono::milliseconds peer_timeout{300};
  // Connections the running instance keeps open at once; a further one takes the place of the
  // oldest, so that silent peers never keep a launch waiting in the kernel's queue.
  std::size_t max_peers = 16;
};

enum class SocketClaim {
  Listening,   // this process is the instance; later launches reach `on_launch`
  HandedOver,  // the running instance confirmed that it received this launch
  NoAnswer,    // an instance holds the lock but did not confirm before the deadline
  Unavailable  // the place is not usable, or held by another user
};

struct ClaimedSocket {
  SocketClaim claim = SocketClaim::Unavailable;
  // While Listening; dropping it gives up the claim (the socket goes, the lock is released).
  std::unique_ptr<InstanceListener> listener;
  std::string why;  // while NoAnswer or Unavailable
};

// Takes the lock at `place` and listens, or hands `message` to the process holding it.
ClaimedSocket claim_instance(const InstancePlace& place, const LaunchMessage& message,
                             InstanceListener::OnLaunch on_launch, const ClaimLimits& limits = {});

}  // namespace vellumo::shell::gtk
