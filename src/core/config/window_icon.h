#pragma once
// The icon of every window that sets none of its own. Constant data; any thread.

#include <cstdint>
#include <span>

namespace vellumo::config {

// 8-bit RGBA, straight (not premultiplied) alpha, rows from top to bottom, width * height * 4
// bytes.
struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

WindowIcon default_window_icon();

namespace detail {
// The raw pixels compiled in from window_icon.rgba; the build checks their size.
std::span<const std::uint8_t> window_icon_rgba();
}  // namespace detail

}  // namespace vellumo::config
