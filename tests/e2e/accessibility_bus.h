#pragma once
// The accessibility bus of a test's session, as a desktop session starts it for screen readers.
// Test thread only.

#include <string>

#include "core/support/result.h"
#include "harness/session.h"

namespace vellumo::e2e {

// Debian's python3, which has python3-pyatspi, whatever python a developer's PATH prefers.
inline constexpr const char* kPython = "/usr/bin/python3";

// Starts the session's accessibility bus; its address, as a desktop session would publish it.
// The client finds it through AT_SPI_BUS_ADDRESS, and the session must not set GTK_A11Y or
// NO_AT_BRIDGE, which keep GTK off any bus.
Result<std::string> start_accessibility_bus(Session& session);

}  // namespace vellumo::e2e
