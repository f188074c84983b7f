#pragma once
// Which frame a navigation action targets, told from what the engine does say about the action
// when it does not say that itself (WebKitGTK 2.50 names the frame of a response exactly, never
// that of an action). Pure; any thread.

namespace vellumo::policy {

enum class NavigationKind {
  LinkClicked,
  FormSubmitted,
  FormResubmitted,
  BackForward,
  Reload,
  Other
};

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
};

enum class Frame { Main, SubFrame, Unknown };

// Main: the program's own load, whatever a person asked for (link click, form, history step,
// reload, any gesture; their server redirects keep the original kind and gesture), and a redirect
// the engine already shows as the main frame's address. Unknown: any other redirect - the
// program's own load and an iframe's look the same there. SubFrame: the rest, so that a script or
// an iframe acting on its own never counts as the main frame.
Frame guess_frame(const ActionFacts& facts);

}  // namespace vellumo::policy
