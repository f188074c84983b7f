#include "core/support/launch_message.h"

#include <iterator>
#include <utility>

namespace vellumo::support {
namespace {

// Names the program and the message's version, so that nothing else on the socket is taken for
// a launch.
constexpr std::string_view kMagic = "vellumo-launch-1";

}  // namespace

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

}  // namespace vellumo::support
