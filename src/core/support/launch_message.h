#pragma once
// What one launch of the program tells the running one: its arguments and working folder, as the
// bytes that travel over the instance socket. Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumo::support {

struct LaunchMessage {
  std::vector<std::string> args;
  std::string cwd;
  friend bool operator==(const LaunchMessage&, const LaunchMessage&) = default;
};

std::string encode_launch(const LaunchMessage& message);
// Nothing for anything but a complete message of this program: a peer that speaks something else
// is not a launch, and a message cut off in transit is not one either.
std::optional<LaunchMessage> decode_launch(std::string_view bytes);

}  // namespace vellumo::support
