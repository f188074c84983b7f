/*
 * Parses MAJOR.MINOR.PATCH[-PRE][+BUILD] by cutting off the build part at the first '+', then the
 * pre-release at the first '-' of what remains, checking each with identifiers_problem, and only
 * then reading the three numbers. Each failure returns an error that names the text and the
 * reason. to_string rebuilds the text, adding the "-" and "+" parts only when they are not empty.
 */
#include "core/config/semver.h"

#include <limits>
#include <optional>

namespace vellumo::config {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) {
      return false;
    }
  }
  return true;
}

std::optional<std::uint64_t> to_number(std::string_view digits) {
  std::uint64_t value = 0;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying: value * 10 + d stays within the maximum only while value <= (max
    // - d) / 10. For example, "18446744073709551615" passes, but "18446744073709551616" fails on
    // its last digit.
    if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
      return std::nullopt;
    }
    value = value * 10 + d;
  }
  return value;
}

Unexpected<Error> invalid(std::string_view text, std::string_view why) {
  return fail("invalid version '" + std::string(text) + "': " + std::string(why));
}

// Checks the dot-separated identifiers of a pre-release or build part; returns why it is wrong, or
// an empty view when it is right.
std::string_view identifiers_problem(std::string_view part, bool numeric_without_leading_zero) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = part.find('.', start);
    const std::string_view id =
        part.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) {
      return "empty identifier";
    }
    for (char c : id) {
      if (!is_identifier_char(c)) {
        return "identifier with a character other than [0-9A-Za-z-]";
      }
    }
    // Only all-digit pre-release ids are held to this: "01" fails, while "0" and "0a" pass. Build
    // ids are checked with the flag false.
    if (numeric_without_leading_zero && id.size() > 1 && id[0] == '0' && all_digits(id)) {
      return "numeric pre-release identifier with a leading zero";
    }
    if (dot == std::string_view::npos) {
      return {};
    }
    start = dot + 1;
  }
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  std::string_view rest = text;
  std::string_view build;
  // The '+' is searched first because build identifiers may hold '-': in "1.0.0+x-y" the '-'
  // belongs to the build, not to a pre-release.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    build = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    if (const std::string_view why = identifiers_problem(build, false); !why.empty()) {
      return invalid(text, why);
    }
  }
  std::string_view pre_release;
  // The first '-' ends the core: identifiers may contain '-', numbers may not.
  if (const std::size_t minus = rest.find('-'); minus != std::string_view::npos) {
    pre_release = rest.substr(minus + 1);
    rest = rest.substr(0, minus);
    if (const std::string_view why = identifiers_problem(pre_release, true); !why.empty()) {
      return invalid(text, why);
    }
  }

  std::uint64_t numbers[3] = {};
  constexpr const char* kNames[3] = {"major", "minor", "patch"};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = rest.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) {
      return invalid(text, "expected MAJOR.MINOR.PATCH");
    }
    const std::string_view digits = rest.substr(0, dot);
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    if (digits.empty() || !all_digits(digits)) {
      return invalid(text, std::string(kNames[i]) + " is not a number");
    }
    if (digits.size() > 1 && digits[0] == '0') {
      return invalid(text, std::string(kNames[i]) + " has a leading zero");
    }
    const std::optional<std::uint64_t> number = to_number(digits);
    if (!number) {
      return invalid(text, std::string(kNames[i]) + " is too large");
    }
    numbers[i] = *number;
  }
  return SemVer{numbers[0], numbers[1], numbers[2], std::string(pre_release), std::string(build)};
}

std::string to_string(const SemVer& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  if (!version.pre_release.empty()) {
    text += "-" + version.pre_release;
  }
  if (!version.build.empty()) {
    text += "+" + version.build;
  }
  return text;
}

}  // namespace vellumo::config
