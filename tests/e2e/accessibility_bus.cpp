/*
 * Launches the session's at-spi bus launcher, then polls the bus's GetAddress over the session
 * D-Bus every 100 ms for up to 10 s. It takes the address from the quoted string in dbus-send's
 * reply, and keeps the last error so that a timeout says why.
 */
#include "accessibility_bus.h"

#include <chrono>

#include "harness/deadline.h"

namespace vellumo::e2e {

Result<std::string> start_accessibility_bus(Session& session) {
  auto launcher = session.launch("at-spi-bus-launcher",
                                 {"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
  if (!launcher) {
    return fail(launcher.error());
  }
  std::string address;
  std::string last;
  poll_until(
      [&] {
        auto reply = session.run({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                  "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
        if (!reply || !reply->status.exited_with(0)) {
          last = reply ? reply->err : reply.error().message;
          return false;
        }
        const auto open = reply->out.find("string \"");
        const auto close = reply->out.rfind('"');
        // An empty quoted string or one without its closing quote counts as not ready yet, so
        // polling goes on.
        if (open == std::string::npos || close <= open + 8) {
          return false;
        }
        // The 8 skips `string "`: for `string "abc"` the address starts 8 past open and has 3
        // characters.
        address = reply->out.substr(open + 8, close - open - 8);
        return true;
      },
      std::chrono::seconds(10), std::chrono::milliseconds(100));
  // An address that is still empty means the 10 s ran out.
  if (address.empty()) {
    return fail("no accessibility bus: " + last);
  }
  return address;
}

}  // namespace vellumo::e2e
