#pragma once
// Which frame a navigation moves, from the page itself: a listener of the shell's own runs in
// every frame, in a script world the page cannot reach, and reports each trusted navigate event
// of the engine's navigation API (the window it moves, its destination) before the engine asks
// about the navigation. The engine asks without saying which frame is meant; the report says it.
// Decisions that must wait for a late report are held here, each with a deadline. Main thread only.

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "glib_owners/owners.h"
#include "shell/gtk/navigation/frame_report_queue.h"
#include "shell/gtk/support/toolkit.h"
#include "shell/navigation.h"

namespace vellumo::shell::gtk {

struct WindowRecord;

struct HeldDecision {
  std::uint64_t id = 0;
  NavigationAction action;
  DecisionHandler decide;
  glib::Source deadline;
};

struct FrameReports {
  bool enabled = false;  // the listener runs in this view's pages
  FrameReportQueue queue;
  std::vector<HeldDecision> held;
  std::uint64_t next_id = 1;
};

// The engine's navigation API under its name in WebKitGTK 2.50.
inline constexpr std::string_view kNavigationApiFeature = "NavigationAPI";

// Whether the engine has a feature of this name that a web view's settings can switch on.
bool engine_has_feature(std::string_view identifier);

// Switches the engine's navigation API on in `settings` and puts the listener into `manager`.
// False, with neither changed, when the engine lacks the feature: the client then decides as it
// did without reports.
bool install_frame_listener(WebKitSettings* settings, WebKitUserContentManager* manager);

// Listens to `manager` for the record's view; the connection is one of the record's signals.
void connect_frame_reports(WindowRecord& record, WebKitUserContentManager* manager);

// The page's report of a navigation to `url`, used up; policy::FrameReport::None if none came.
policy::FrameReport take_frame_report(WindowRecord& record, std::string_view url);

// Holds `decide` until a report of the action's URL arrives or `deadline` passes, then asks the
// record's delegate again with the action completed. False when the record's view has no listener.
bool hold_for_frame_report(WindowRecord& record, const NavigationAction& action,
                           std::chrono::milliseconds deadline, DecisionHandler decide);

// The view is closing: every held decision is cancelled, no delegate is asked again.
void drop_held_decisions(WindowRecord& record);

}  // namespace vellumo::shell::gtk
