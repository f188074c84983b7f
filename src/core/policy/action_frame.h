#pragma once
// Which frame a navigation action targets. WebKitGTK 2.50 names the frame of a response exactly,
// never that of an action, so the frame is put together from what is known about the action: the
// page's own report of the navigation where one came, the engine's redirect facts, and last the
// action's kind and gesture. Pure; any thread.

namespace vellumo::policy {

enum class NavigationKind {
  LinkClicked,
  FormSubmitted,
  FormResubmitted,
  BackForward,
  Reload,
  Other
};

// What a listener of the client's own, running in every frame of the page, saw of this navigation
// before it started: the window that navigates, told by the engine's trusted navigate event.
enum class FrameReport { None, TopWindow, NestedWindow };

struct ActionFacts {
  NavigationKind kind = NavigationKind::Other;
  bool user_gesture = false;
  bool redirect = false;
  // The program itself asked the view for exactly this URL, and this is the engine's first
  // question about that load (never a redirect).
  bool started_by_program = false;
  // A redirect whose target the engine has already made the main frame's address: it does so for
  // the main frame's own redirects before it asks, never for a sub-frame's.
  bool main_frame_address_is_target = false;
  FrameReport report = FrameReport::None;
};

enum class Frame { Main, SubFrame, Unknown };

struct ActionFrame {
  Frame frame = Frame::Unknown;
  // Known for certain (the program's own load, a report, a redirect the engine already shows as
  // the main frame's address), not guessed from kind and gesture.
  bool exact = false;
};

// Exact, first rule wins: the program's own load is the main frame's; a report names the frame;
// a redirect the engine already shows as the main frame's address is the main frame's.
// Guessed, for what no report covers (initial iframe loads, cross-origin initiators, frames of an
// opaque origin, which get no navigate events, redirects, an engine without the report): a history
// step, a reload and whatever carries a person's gesture (redirected or not) are the main frame's;
// a link click or a form without a gesture is not, as a sandboxed frame's script clicking its own
// links and a form aimed at a named iframe that has not loaded yet look exactly like that; any
// other redirect is unknown, as the program's own load and an iframe's look the same there; the
// rest is a sub-frame's, so that a script or an iframe acting on its own never counts as the main
// frame.
ActionFrame action_frame(const ActionFacts& facts);

// Whether the page may still report this action after the engine has asked about it (its
// navigate event can come a little later than the question, for navigation.navigate() most of
// all): no report yet, and neither the program's own load nor a redirect, which have none.
bool report_may_follow(const ActionFacts& facts);

}  // namespace vellumo::policy
