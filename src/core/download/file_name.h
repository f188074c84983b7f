#pragma once
// The names a download may be saved under: the file name taken from a proposed destination and
// the numbered variants tried when that name is taken. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellumo::download {

// The last component of `path`, as a path library reads it: trailing slashes and "." components
// are skipped; a root, an empty path, or a path that ends in ".." has none.
std::optional<std::string> last_component(std::string_view path);

// True when `name` can stand alone as one entry of a folder: not empty, not "." or "..", and
// without '/' or NUL. Anything else could name a place outside the folder it is joined to.
bool is_single_component(std::string_view name);

// A file name cut at its last dot. A name without a dot, or whose only dot is its first byte
// (".profile"), has no extension; a name that ends in a dot has an empty one. Both parts are text:
// invalid UTF-8 is replaced by U+FFFD.
struct NameParts {
  std::string stem;
  std::optional<std::string> extension;
  friend bool operator==(const NameParts&, const NameParts&) = default;
};

NameParts split_file_name(std::string_view name);

// The n-th variant (n >= 1): stem, " (", n, ")" and, when there is an extension, "." and it.
std::string numbered_name(const NameParts& parts, std::int32_t n);

}  // namespace vellumo::download
