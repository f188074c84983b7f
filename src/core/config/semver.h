#pragma once
// Semantic versions (semver.org, 2.0.0). Pure; any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/support/result.h"

namespace vellumo::config {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // dot-separated identifiers after "-", or empty
  std::string build;        // dot-separated identifiers after "+", or empty

  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Parses the whole text as MAJOR.MINOR.PATCH[-PRE][+BUILD]. Numbers carry no leading zero and must
// fit 64 bits; identifiers are non-empty runs of [0-9A-Za-z-], and numeric pre-release identifiers
// carry no leading zero either. No prefix ("v") and no surrounding space are accepted.
Result<SemVer> parse_semver(std::string_view text);

// The canonical text of `version`; parse_semver(to_string(v)) gives v back.
std::string to_string(const SemVer& version);

}  // namespace vellumo::config
