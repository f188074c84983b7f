// The bytes a launch sends the running instance: what goes in comes out, and nothing else is read
// as a launch.
#include "core/support/launch_message.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumo::support {
namespace {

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

}  // namespace
}  // namespace vellumo::support
