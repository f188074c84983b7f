#pragma once
// A meeting point for launches of the program that works without a session bus: an abstract Unix
// socket named for the application, the user and the display. Abstract names live in the kernel
// only, so a run that crashed leaves nothing behind that could block the next start. Anyone may
// connect to an abstract socket, so both ends check that the other runs as the same user.
//
// Threads: claim_instance_socket runs on the main thread before the event loop; the listener's
// callbacks run on the main thread inside the loop; the message functions are pure.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.h"

namespace vellumo::shell::gtk {

struct LaunchMessage {
  std::vector<std::string> args;
  std::string cwd;
  friend bool operator==(const LaunchMessage&, const LaunchMessage&) = default;
};

std::string encode_launch(const LaunchMessage& message);
// Nothing for anything but a complete message of this program.
std::optional<LaunchMessage> decode_launch(std::string_view bytes);

// The abstract name (without its leading NUL): the display's name goes in hashed, so that any
// display name fits.
std::string instance_socket_name(std::string_view app_id, uid_t uid, std::string_view display);

class InstanceListener {
 public:
  using OnLaunch = std::function<void(LaunchMessage)>;
  virtual ~InstanceListener() = default;
};

enum class SocketClaim {
  Listening,   // this process is the instance; later launches reach `on_launch`
  HandedOver,  // another instance of the same user took this launch
  Unavailable  // neither: the name is held by what this process cannot talk to
};

struct ClaimedSocket {
  SocketClaim claim = SocketClaim::Unavailable;
  std::unique_ptr<InstanceListener> listener;  // while Listening
  std::string why;                             // while Unavailable
};

// Listens on `name`, or hands `message` to the process of the same user listening there and
// waits up to `answer_timeout` for its receipt.
ClaimedSocket claim_instance_socket(const std::string& name, const LaunchMessage& message,
                                    InstanceListener::OnLaunch on_launch,
                                    std::chrono::milliseconds answer_timeout);

}  // namespace vellumo::shell::gtk
