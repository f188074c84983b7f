#pragma once
// The names a download may be saved under: the file name taken from a proposed destination or,
// failing that, from the file's address, and the candidates of the name search. Pure functions;
// any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/url/url.h"

namespace vellumo::download {

// The longest entry a Linux file system takes (NAME_MAX).
inline constexpr std::size_t kNameMax = 255;
// While it writes, the engine keeps its partial file under the destination's name followed by
// this, in the same folder.
inline constexpr std::string_view kEnginePartialSuffix = ".wkdownload";
// The longest candidate: with the engine's partial suffix it still fits in one entry.
inline constexpr std::size_t kMaxCandidateBytes = kNameMax - kEnginePartialSuffix.size();

// The last component of `path`, as a path library reads it: trailing slashes and "." components
// are skipped; a root, an empty path, or a path that ends in ".." has none.
std::optional<std::string> last_component(std::string_view path);

// True when `name` can stand alone as one entry of a folder: not empty, not "." or "..", and
// without '/' or NUL. Anything else could name a place outside the folder it is joined to.
bool is_single_component(std::string_view name);

// True for a name made of dots only (".", "..", "...."): no file can be saved under it, and the
// engine reduces such a suggested name to an empty one.
bool is_only_dots(std::string_view name);

// The file name a download is saved under: the last component of the proposed destination, or,
// when that is missing or made of dots only, the name the engine gives a download whose response
// names no file: the last segment of the path of `url` (the address that serves the file; one
// trailing slash is skipped), percent-decoded, without leading and trailing dots. Nothing when
// neither gives a name.
std::optional<std::string> download_file_name(std::string_view proposed, const url::Url& url);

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
// A stem too long for the variant to stay within kMaxCandidateBytes is cut on a character
// boundary; an extension too long to leave a character of the stem makes the whole name the stem.
std::string numbered_name(const NameParts& parts, std::int32_t n);

// The first candidate: `file_name` itself, byte for byte, when it is no longer than
// kMaxCandidateBytes; else its stem cut as numbered_name cuts it, with the extension kept.
std::string first_candidate(std::string_view file_name);

}  // namespace vellumo::download
