#pragma once
// The arithmetic the benchmarks share for their printed figures. Pure; any thread.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vellumo::bench {

// NaN for no values, which prints as "nan" rather than a figure nobody measured.
inline double median(std::vector<double> v) {
  if (v.empty())
    return std::nan("");
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double mib(std::size_t kib) {
  return static_cast<double>(kib) / 1024;
}

}  // namespace vellumo::bench
