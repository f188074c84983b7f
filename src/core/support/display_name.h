#pragma once
// The name of the display a launch runs on, in one form for every way of writing it, so that
// launches meet at one running client per display. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace vellumo::support {

// X11's "[host]:number[.screen]" names one X server whatever the screen: ":1", ":1.0" and
// "unix:1.0" are the same local display and give ":1"; a host other than the local socket's
// ("unix") stays, since "localhost:1" reaches the server over TCP and may be a forwarded one. A
// Wayland socket name ("wayland-0") or anything that is not an X11 name is kept as it is.
std::string canonical_display(std::string_view name);

// The display the toolkit opens in this environment, named as above, known before the toolkit
// starts: GDK_BACKEND's list in its order (unset or "*": Wayland, then X11), a Wayland compositor
// where WAYLAND_DISPLAY names one, an X server where DISPLAY does. Nothing when neither is named
// for a backend the list allows (the toolkit may still find a compositor's default socket).
std::optional<std::string> display_of_environment(const std::optional<std::string>& wayland_display,
                                                  const std::optional<std::string>& x11_display,
                                                  const std::optional<std::string>& gdk_backend);

}  // namespace vellumo::support
