#pragma once
// Looking at and driving windows on a session's display the way a user would: through the X server,
// from outside the client (xdotool, xwininfo, xprop). Every call is bounded. Test thread only.
//
// Without a window manager under Xvfb, keyboard input goes to the window under the pointer, so key
// helpers move the pointer into the window first.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/support/result.h"
#include "session.h"

namespace vellumo::e2e {

using WindowId = unsigned long;

struct Geometry {
  int x = 0;  // upper-left corner on the screen
  int y = 0;
  int width = 0;  // inner (client area) size
  int height = 0;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// The size constraints a program declared for its window (WM_NORMAL_HINTS).
struct SizeHints {
  std::optional<Size> minimum;
  std::optional<Size> maximum;
};

// Visible windows whose title is exactly `title`.
Result<std::vector<WindowId>> find_windows(const Session& session, const std::string& title);

// The first visible window titled exactly `title`, once there is one.
Result<WindowId> wait_for_window(const Session& session, const std::string& title,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Succeeds once no visible window has that title any more.
Result<void> wait_for_no_window(const Session& session, const std::string& title,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10));

Result<Geometry> window_geometry(const Session& session, WindowId window);
// The window with the window manager's frame: x and y of the frame's upper-left corner, the inner
// size. Without a frame (no window manager) the same as window_geometry.
Result<Geometry> outer_geometry(const Session& session, WindowId window);
// Raises the window and gives it the keyboard focus through the window manager, as a click on its
// title bar would; returns once the window manager has done it.
Result<void> activate_window(const Session& session, WindowId window);
// Asks for the frame's upper-left corner at (x, y), as a user dragging the title bar would.
Result<void> move_window(const Session& session, WindowId window, int x, int y);
Result<SizeHints> size_hints(const Session& session, WindowId window);
Result<std::string> window_title(const Session& session, WindowId window);

// Asks the X server to resize the window, as a user dragging its edge would; the program may answer
// with a size of its own.
Result<void> request_window_size(const Session& session, WindowId window, int width, int height);

// Moves the pointer to (x, y) relative to the window's upper-left corner and clicks `button`.
Result<void> click(const Session& session, WindowId window, int x, int y, int button = 1);

// Presses key combinations such as "ctrl+r" or "Return", in order.
Result<void> press_keys(const Session& session, WindowId window,
                        const std::vector<std::string>& keys);

// Types text as individual key presses.
Result<void> type_text(const Session& session, WindowId window, const std::string& text);

// Asks the window to close, as its close button would (WM_DELETE_WINDOW).
Result<void> close_window(const Session& session, WindowId window);

// Parsers of the tools' output; exposed for their own tests.
Result<Geometry> parse_xwininfo(const std::string& text);
SizeHints parse_wm_normal_hints(const std::string& text);
std::string exact_title_pattern(const std::string& title);

}  // namespace vellumo::e2e
