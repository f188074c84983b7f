/*
 * Applies the exact rules first: the program's own load, then the page's report, then a redirect
 * already shown as the main frame's address. After that it guesses from kind, gesture and
 * redirect. report_may_follow tells when a later report could still replace such a guess.
 */
#include "core/policy/action_frame.h"

namespace vellumo::policy {

ActionFrame action_frame(const ActionFacts& facts) {
  if (facts.started_by_program)
    return {Frame::Main, true};
  switch (facts.report) {
    case FrameReport::TopWindow:
      return {Frame::Main, true};
    case FrameReport::NestedWindow:
      return {Frame::SubFrame, true};
    case FrameReport::None:
      break;
  }
  if (facts.redirect && facts.main_frame_address_is_target)
    return {Frame::Main, true};

  switch (facts.kind) {
    case NavigationKind::BackForward:
    case NavigationKind::Reload:
      return {Frame::Main, false};
    case NavigationKind::LinkClicked:
    case NavigationKind::FormSubmitted:
    case NavigationKind::FormResubmitted:
    case NavigationKind::Other:
      break;
  }
  if (facts.user_gesture)
    return {Frame::Main, false};
  // Example: an Other action with no gesture, redirected to a target that is not yet the main
  // frame's address, ends here as Unknown.
  if (facts.redirect)
    return {Frame::Unknown, false};
  return {Frame::SubFrame, false};
}

bool report_may_follow(const ActionFacts& facts) {
  return facts.report == FrameReport::None && !facts.started_by_program && !facts.redirect;
}

}  // namespace vellumo::policy
