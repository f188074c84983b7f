/*
 * Drives and inspects windows on a session's X display by running xdotool, xwininfo and xprop
 * through Session::run, each with a ten-second limit, and parsing their text output; only
 * close_window talks to the X server directly through Xlib. Most calls go through run_ok, which
 * turns any exit other than 0 into a failure, while find_windows also accepts exit 1 as an empty
 * result. The two wait functions repeat find_windows every 100 ms through poll_until until their
 * deadline. Keyboard helpers first centre the pointer in the window, because without a window
 * manager focus follows the pointer.
 */
#include "x11_tools.h"

#include <X11/Xlib.h>

#include <charconv>
#include <memory>
#include <regex>
#include <sstream>
#include <string_view>

#include "deadline.h"

namespace vellumo::e2e {
namespace {

constexpr auto kToolTimeout = std::chrono::seconds(10);

// A run that could not be performed is passed back as is; a finished run with any status but exit
// 0 becomes a failure naming the command, its status and its standard error.
Result<CommandResult> run_ok(const Session& session, const std::vector<std::string>& argv) {
  auto result = session.run(argv, kToolTimeout);
  if (!result) {
    return result;
  }
  if (!result->status.exited_with(0)) {
    return fail(join_argv(argv) + ": " + describe(result->status) + ": " + result->err);
  }
  return result;
}

std::string id_text(WindowId window) {
  return std::to_string(window);
}

// Moves the pointer to the middle of the window, relative to its corner: for an 800x600 window
// xdotool goes to (400, 300).
Result<void> pointer_into(const Session& session, WindowId window) {
  auto geometry = window_geometry(session, window);
  if (!geometry) {
    return fail(geometry.error());
  }
  auto moved =
      run_ok(session, {"xdotool", "mousemove", "--window", id_text(window),
                       std::to_string(geometry->width / 2), std::to_string(geometry->height / 2)});
  if (!moved) {
    return fail(moved.error());
  }
  return Ok{};
}

// Lets unique_ptr close the Xlib connection on every return path of close_window.
struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Xlib's default error handler ends the process; a window that vanished must only fail the call.
bool x_error_seen = false;
// Returning 0 lets Xlib carry on; close_window clears the flag before sending and reads it after
// XSync.
int note_x_error(Display*, XErrorEvent*) {
  x_error_seen = true;
  return 0;
}

// The integer after leading blanks, if there is one.
std::optional<int> leading_int(std::string_view text) {
  // Only spaces and tabs are skipped, because from_chars accepts no leading whitespace.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // No digits leave end at the start, and a value beyond int gives an error code: " 42 px" yields
  // 42, while "x" and "99999999999" yield nothing.
  if (ec != std::errc() || end == text.data()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

// Backslash-escapes every regex metacharacter and anchors both ends, so xdotool's regex search
// matches the title literally and as a whole: "Save (2)?" becomes "^Save \(2\)\?$" and does not
// match "Save (2)? - copy".
std::string exact_title_pattern(const std::string& title) {
  std::string out = "^";
  for (char c : title) {
    if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) {
      out += '\\';
    }
    out += c;
  }
  return out + "$";
}

Result<std::vector<WindowId>> find_windows(const Session& session, const std::string& title) {
  auto argv = std::vector<std::string>{"xdotool", "search", "--onlyvisible", "--name",
                                       exact_title_pattern(title)};
  auto result = session.run(argv, kToolTimeout);
  if (!result) {
    return fail(result.error());
  }
  // xdotool exits 1 when nothing matches: an answer, not a failure.
  if (!result->status.exited_with(0) && !result->status.exited_with(1)) {
    return fail(join_argv(argv) + ": " + describe(result->status) + ": " + result->err);
  }
  std::vector<WindowId> ids;
  std::istringstream in(result->out);
  WindowId id = 0;
  // xdotool prints one decimal id per line; reading stops at the first token that is not a number.
  while (in >> id) {
    ids.push_back(id);
  }
  return ids;
}

Result<WindowId> wait_for_window(const Session& session, const std::string& title,
                                 std::chrono::milliseconds timeout) {
  std::optional<WindowId> found;
  // Keeps the latest tool failure so the timeout message can say why searching failed instead of
  // only that nothing appeared.
  std::string last_error;
  poll_until(
      [&] {
        auto ids = find_windows(session, title);
        if (!ids) {
          last_error = ids.error().message;
          return false;
        }
        if (!ids->empty()) {
          // With several matches, the first id xdotool printed is the one returned.
          found = ids->front();
        }
        return found.has_value();
      },
      timeout, std::chrono::milliseconds(100));
  if (found) {
    return *found;
  }
  return fail("no window titled \"" + title + "\" within " + std::to_string(timeout.count()) +
              " ms" + (last_error.empty() ? "" : " (" + last_error + ")"));
}

Result<void> wait_for_no_window(const Session& session, const std::string& title,
                                std::chrono::milliseconds timeout) {
  std::size_t remaining = 0;
  bool gone = poll_until(
      [&] {
        auto ids = find_windows(session, title);
        // A failed search counts as one window still present, so a tool failure is never mistaken
        // for the window having gone.
        remaining = ids ? ids->size() : 1;
        return ids && ids->empty();
      },
      timeout, std::chrono::milliseconds(100));
  if (gone) {
    return Ok{};
  }
  return fail(std::to_string(remaining) + " window(s) titled \"" + title + "\" still there after " +
              std::to_string(timeout.count()) + " ms");
}

// Every line is checked against all four labels; the "Relative upper-left" lines do not match
// because the labels start with "Absolute". A line such as "  Width: 1320" sets width to 1320.
Result<Geometry> parse_xwininfo(const std::string& text) {
  Geometry g;
  int found = 0;
  const std::pair<const char*, int*> fields[] = {{"Absolute upper-left X:", &g.x},
                                                 {"Absolute upper-left Y:", &g.y},
                                                 {"Width:", &g.width},
                                                 {"Height:", &g.height}};
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    for (const auto& [label, target] : fields) {
      auto at = line.find(label);
      if (at != std::string::npos) {
        auto value =
            leading_int(std::string_view(line).substr(at + std::string_view(label).size()));
        if (value) {
          *target = *value;
          ++found;
        }
      }
    }
  }
  // found counts values actually read, so a missing or unreadable field, or one that appears
  // twice, makes the count differ from four and rejects the output.
  if (found != 4) {
    return fail("unexpected xwininfo output:\n" + text);
  }
  return g;
}

Result<Geometry> window_geometry(const Session& session, WindowId window) {
  auto result = run_ok(session, {"xwininfo", "-id", id_text(window)});
  if (!result) {
    return fail(result.error());
  }
  return parse_xwininfo(result->out);
}

// A bound whose line is absent stays empty: "program specified minimum size: 640 by 480" gives
// minimum 640x480 and no maximum. Digits too large for int come out as -1.
SizeHints parse_wm_normal_hints(const std::string& text) {
  SizeHints hints;
  static const std::regex minimum(R"(program specified minimum size: (\d+) by (\d+))");
  static const std::regex maximum(R"(program specified maximum size: (\d+) by (\d+))");
  std::smatch m;
  if (std::regex_search(text, m, minimum)) {
    hints.minimum = Size{leading_int(m.str(1)).value_or(-1), leading_int(m.str(2)).value_or(-1)};
  }
  if (std::regex_search(text, m, maximum)) {
    hints.maximum = Size{leading_int(m.str(1)).value_or(-1), leading_int(m.str(2)).value_or(-1)};
  }
  return hints;
}

Result<SizeHints> size_hints(const Session& session, WindowId window) {
  auto result = run_ok(session, {"xprop", "-id", id_text(window), "WM_NORMAL_HINTS"});
  if (!result) {
    return fail(result.error());
  }
  return parse_wm_normal_hints(result->out);
}

Result<std::string> window_title(const Session& session, WindowId window) {
  auto result = run_ok(session, {"xdotool", "getwindowname", id_text(window)});
  if (!result) {
    return fail(result.error());
  }
  std::string name = result->out;
  // Trailing newlines are stripped so the result compares equal to the title as set.
  while (!name.empty() && name.back() == '\n') {
    name.pop_back();
  }
  return name;
}

// xwininfo reports the client area's absolute corner; subtracting the left and top frame extents
// moves it to the frame's corner, and the size stays the inner one. A client at (105, 130) with
// extents 5, 5, 30, 5 gives (100, 100).
Result<Geometry> outer_geometry(const Session& session, WindowId window) {
  auto geometry = window_geometry(session, window);
  if (!geometry) {
    return geometry;
  }
  auto prop = run_ok(session, {"xprop", "-id", id_text(window), "_NET_FRAME_EXTENTS"});
  if (!prop) {
    return fail(prop.error());
  }
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom", or "not found."
  auto at = prop->out.find(" = ");
  if (at == std::string::npos) {
    // The property is absent when no window manager has framed the window, so the inner geometry
    // is returned unchanged.
    return geometry;
  }
  std::vector<int> extents;
  std::istringstream in(prop->out.substr(at + 3));
  for (std::string item; std::getline(in, item, ',');) {
    auto value = leading_int(item);
    if (!value) {
      return fail("unreadable frame extents: " + prop->out);
    }
    extents.push_back(*value);
  }
  // Exactly four numbers are required, in the order left, right, top, bottom; only the left and
  // top ones are used.
  if (extents.size() != 4) {
    return fail("unreadable frame extents: " + prop->out);
  }
  geometry->x -= extents[0];
  geometry->y -= extents[2];
  return geometry;
}

Result<void> activate_window(const Session& session, WindowId window) {
  auto result = run_ok(session, {"xdotool", "windowactivate", "--sync", id_text(window)});
  if (!result) {
    return fail(result.error());
  }
  return Ok{};
}

Result<void> move_window(const Session& session, WindowId window, int x, int y) {
  auto result = run_ok(
      session, {"xdotool", "windowmove", id_text(window), std::to_string(x), std::to_string(y)});
  if (!result) {
    return fail(result.error());
  }
  return Ok{};
}

Result<void> request_window_size(const Session& session, WindowId window, int width, int height) {
  auto result = run_ok(session, {"xdotool", "windowsize", id_text(window), std::to_string(width),
                                 std::to_string(height)});
  if (!result) {
    return fail(result.error());
  }
  return Ok{};
}

Result<void> click(const Session& session, WindowId window, int x, int y, int button) {
  auto result =
      run_ok(session, {"xdotool", "mousemove", "--window", id_text(window), std::to_string(x),
                       std::to_string(y), "click", std::to_string(button)});
  if (!result) {
    return fail(result.error());
  }
  return Ok{};
}

Result<void> press_keys(const Session& session, WindowId window,
                        const std::vector<std::string>& keys) {
  if (auto moved = pointer_into(session, window); !moved) {
    return moved;
  }
  // --clearmodifiers keeps modifiers that happen to be held from altering the combinations, and a
  // 40 ms delay separates the key presses.
  std::vector<std::string> argv = {"xdotool", "key", "--clearmodifiers", "--delay", "40"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  auto result = run_ok(session, argv);
  if (!result) {
    return fail(result.error());
  }
  return Ok{};
}

Result<void> type_text(const Session& session, WindowId window, const std::string& text) {
  if (auto moved = pointer_into(session, window); !moved) {
    return moved;
  }
  // "--" ends xdotool's options, so text beginning with "-" is typed rather than read as an
  // option.
  auto result = run_ok(session, {"xdotool", "type", "--delay", "30", "--", text});
  if (!result) {
    return fail(result.error());
  }
  return Ok{};
}

Result<void> close_window(const Session& session, WindowId window) {
  // This xdotool release has no "windowclose"; send the window manager's close request directly.
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(session.display().c_str()));
  if (!display) {
    return fail("cannot open display " + session.display());
  }
  // A WM_PROTOCOLS client message whose first data word is the WM_DELETE_WINDOW atom, in 32-bit
  // format, with CurrentTime as the timestamp, is the ICCCM close request.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] =
      static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // The flag is cleared first so that only errors from this request count.
  x_error_seen = false;
  auto previous = XSetErrorHandler(note_x_error);
  // Sent to the window itself with an empty event mask, so the event reaches only the client that
  // created the window.
  Status sent = XSendEvent(display.get(), window, False, NoEventMask, &event);
  // XSync waits until the server has handled the request, so an error for a vanished window
  // arrives while note_x_error is still installed.
  XSync(display.get(), False);
  XSetErrorHandler(previous);
  // XSendEvent returns 0 when the event cannot be converted for sending; either that or an X error
  // fails the call.
  if (sent == 0 || x_error_seen) {
    return fail("cannot send the close request to window " + id_text(window));
  }
  return Ok{};
}

}  // namespace vellumo::e2e
