#pragma once
// Reads a source-tree file for comparison with what the build compiled in.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace vellumo::config::testing {

inline std::optional<std::vector<std::uint8_t>> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

}  // namespace vellumo::config::testing
