#include "core/browser/zoom_steps.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vellumo::browser {
namespace {

constexpr std::array kSteps = {0.30, 0.50,      2.0 / 3.0, 0.80, 0.90, 1.00, 1.10,
                               1.20, 4.0 / 3.0, 1.50,      1.70, 2.00, 2.40, 3.00};

// A level read back from the file, or set by the engine, may differ from its step in the last
// digits: such a level counts as that step.
constexpr double kSameLevel = 0.005;

}  // namespace

std::span<const double> zoom_steps() {
  return kSteps;
}

double changed_zoom(double current, ZoomChange change) {
  switch (change) {
    case ZoomChange::Reset:
      return kDefaultZoom;
    case ZoomChange::In:
      for (double step : kSteps) {
        if (step > current + kSameLevel)
          return step;
      }
      return kSteps.back();
    case ZoomChange::Out:
      for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it) {
        if (*it < current - kSameLevel)
          return *it;
      }
      return kSteps.front();
  }
  return kDefaultZoom;
}

std::string zoom_file_text(double level) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4f\n", level);
  return buffer;
}

std::optional<double> zoom_from_file_text(std::string_view text) {
  // The file is written whole, ending in a newline: without it, it was cut short.
  if (!text.ends_with('\n'))
    return std::nullopt;
  text.remove_suffix(1);
  double level = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(level))
    return std::nullopt;
  if (level < kSteps.front() - kSameLevel || level > kSteps.back() + kSameLevel)
    return std::nullopt;
  return level;
}

}  // namespace vellumo::browser
