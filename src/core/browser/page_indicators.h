#pragma once
// What the small indicators over a window's page say and when they show: the line of a loading
// page, the target of the link under the pointer, and the bubble of a changed zoom level. Pure;
// any thread.

#include <optional>
#include <string>
#include <string_view>

#include "core/browser/zoom_steps.h"

namespace vellumo::browser {

// How much of the loading line is drawn for the main frame's load of `uri` at the engine's
// estimated `progress` (0 to 1): nothing while nothing loads, and nothing for the client's own
// pages (the offline page, the empty page), which load at once and must not look like the
// service's. A load that has only just started still shows a sliver, so that it is seen.
std::optional<double> load_line_fraction(bool loading, double progress, std::string_view uri);

// The text for the target of the link under the pointer, as the engine gives it (`uri` empty for
// anything but a link): nothing for a non-link or a script in place of an address. Otherwise the
// address itself, origin and all, so that the person sees where the link goes; percent-encoded
// letters of other scripts are shown as the letters (a browser's "/Größe", not "/Gr%C3%B6%C3%9Fe"),
// while anything that could make one address look like another (spaces, bidirectional and
// invisible characters, ASCII that the encoding hides) stays encoded. A very long address keeps
// its beginning and its end around "…"; the label shortens it further to its width.
std::optional<std::string> hovered_link_text(std::string_view uri);

// The zoom bubble's text for `level` (1.0 is 100 %): the rounded percentage, a narrow no-break
// space and the percent sign, as German writes it ("120 %").
std::string zoom_percent_text(double level);

// Whether a person's zoom request that took the level from `before` to `after` shows the bubble:
// always for a changed level, and for a step in or out at the end of the steps too, so that the
// person sees why nothing changed; never for a reset that finds the default level.
bool zoom_bubble_shows(double before, double after, ZoomChange change);

}  // namespace vellumo::browser
