#pragma once
// Screenshots of a session's display: saved as PNG in the test's artefact folder for humans, and
// loaded as pixels so a test can say "a large area of this colour is visible". Test thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/support/result.h"
#include "session.h"
#include "x11_tools.h"

namespace vellumo::e2e {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// "#RRGGBB" (the leading '#' is optional).
Result<Rgb> parse_rgb(const std::string& text);
std::string to_hex(Rgb colour);

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Tightly packed RGB rows.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  Rgb at(int x, int y) const;
};

// The share (0..1) of pixels in `region` (default: the whole image) whose every channel lies within
// `tolerance` of `colour`. Anti-aliasing and colour management move colours by a few steps.
double fraction_near(const Image& image, Rgb colour, int tolerance = 8,
                     std::optional<Rect> region = std::nullopt);

// The bounding box of the pixels in `region` (default: the whole image) whose every channel lies
// within `tolerance` of `colour`, if there are at least `min_pixels` of them.
std::optional<Rect> colour_box(const Image& image, Rgb colour, int min_pixels, int tolerance = 6,
                               std::optional<Rect> region = std::nullopt);

// The most frequent colour, for messages that say what was seen instead.
Rgb dominant_colour(const Image& image);

Result<Image> load_png(const std::filesystem::path& file);

// Captures the window's content (or, with no window, the whole screen) into
// artifacts()/NAME.png and returns its pixels.
Result<Image> capture_window(const Session& session, WindowId window, const std::string& name);
Result<Image> capture_screen(const Session& session, const std::string& name);

}  // namespace vellumo::e2e
