#pragma once
// The page zoom in a browser's steps, and the small file that keeps the level across runs. Pure;
// any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vellumo::browser {

enum class ZoomChange { In, Out, Reset };

inline constexpr double kDefaultZoom = 1.0;

// The steps as levels (1.0 is 100 %), ascending.
std::span<const double> zoom_steps();

// The level one step from `current` (the next step above or below it, which for a level between
// two steps is the nearer one in that direction); the smallest and the largest step stay where
// they are, and Reset gives kDefaultZoom.
double changed_zoom(double current, ZoomChange change);

// The file's text for `level`, and the level in a file's text: a number within the steps' range
// and a newline, else nothing (an empty, cut-short or foreign file means the default).
std::string zoom_file_text(double level);
std::optional<double> zoom_from_file_text(std::string_view text);

}  // namespace vellumo::browser
