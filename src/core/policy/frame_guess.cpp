/*
 * Guesses the frame without a page report. The program's own load and every kind except Other
 * count as the main frame, and so does a gesture. Redirects are then decided by the address test,
 * and only an Other with no gesture and no redirect is a sub-frame.
 */
#include "core/policy/frame_guess.h"

namespace vellumo::policy {

Frame guess_frame(const ActionFacts& facts) {
  if (facts.started_by_program)
    return Frame::Main;
  switch (facts.kind) {
    case NavigationKind::LinkClicked:
    case NavigationKind::FormSubmitted:
    case NavigationKind::FormResubmitted:
    case NavigationKind::BackForward:
    case NavigationKind::Reload:
      return Frame::Main;
    case NavigationKind::Other:
      break;
  }
  if (facts.user_gesture)
    return Frame::Main;
  if (facts.redirect)
    return facts.main_frame_address_is_target ? Frame::Main : Frame::Unknown;
  return Frame::SubFrame;
}

}  // namespace vellumo::policy
