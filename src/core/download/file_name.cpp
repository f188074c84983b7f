#include "core/download/file_name.h"

#include "core/url/percent_encode.h"
#include "core/url/utf8.h"

namespace vellumo::download {
namespace {

// The longest start of `text` (valid UTF-8) within `room` bytes that ends on a character boundary.
std::string_view cut_on_boundary(std::string_view text, std::size_t room) {
  if (text.size() <= room)
    return text;
  std::size_t end = room;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return text.substr(0, end);
}

std::string_view without_outer_dots(std::string_view name) {
  std::size_t first = name.find_first_not_of('.');
  if (first == std::string_view::npos)
    return {};
  return name.substr(first, name.find_last_not_of('.') - first + 1);
}

// Stem, number part and suffix within kMaxCandidateBytes: the stem gives way first; when even
// its first character does not fit beside the suffix, the suffix is cut as part of the stem.
std::string compose(const NameParts& parts, std::string_view number) {
  const std::string suffix = parts.extension ? "." + *parts.extension : std::string();
  std::string out;
  if (number.size() + suffix.size() < kMaxCandidateBytes) {
    std::string_view stem =
        cut_on_boundary(parts.stem, kMaxCandidateBytes - number.size() - suffix.size());
    if (!stem.empty() || parts.stem.empty())
      return out.append(stem).append(number).append(suffix);
  }
  const std::string whole = parts.stem + suffix;
  return out.append(cut_on_boundary(whole, kMaxCandidateBytes - number.size())).append(number);
}

}  // namespace

std::optional<std::string> last_component(std::string_view path) {
  while (!path.empty()) {
    std::size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos)
      return std::nullopt;  // only slashes: a root
    path = path.substr(0, end + 1);
    std::size_t slash = path.find_last_of('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last == "..")
      return std::nullopt;
    if (last != ".")
      return std::string(last);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
  }
  return std::nullopt;
}

bool is_single_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool is_only_dots(std::string_view name) {
  return !name.empty() && name.find_first_not_of('.') == std::string_view::npos;
}

std::optional<std::string> download_file_name(std::string_view proposed, const url::Url& url) {
  if (std::optional<std::string> name = last_component(proposed); name && !is_only_dots(*name))
    return name;
  // As the engine reads a path: one trailing slash is dropped, then the last segment is the name.
  const auto& segments = url.path_segments();
  std::size_t count = segments.size();
  if (count > 0 && segments[count - 1].empty())
    --count;
  if (count == 0)
    return std::nullopt;
  // A decoded "%2F" must not make a folder of the name.
  std::optional<std::string> last =
      last_component(url::replace_invalid_utf8(url::percent_decode(segments[count - 1])));
  if (!last)
    return std::nullopt;
  std::string_view name = without_outer_dots(*last);
  if (name.empty())
    return std::nullopt;
  return std::string(name);
}

NameParts split_file_name(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0)
    return NameParts{url::replace_invalid_utf8(name), std::nullopt};
  return NameParts{url::replace_invalid_utf8(name.substr(0, dot)),
                   url::replace_invalid_utf8(name.substr(dot + 1))};
}

std::string numbered_name(const NameParts& parts, std::int32_t n) {
  return compose(parts, " (" + std::to_string(n) + ")");
}

std::string first_candidate(std::string_view file_name) {
  if (file_name.size() <= kMaxCandidateBytes)
    return std::string(file_name);
  return compose(split_file_name(file_name), "");
}

}  // namespace vellumo::download
