#include "core/download/file_name.h"

#include "core/url/utf8.h"

namespace vellumo::download {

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

NameParts split_file_name(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0)
    return NameParts{url::replace_invalid_utf8(name), std::nullopt};
  return NameParts{url::replace_invalid_utf8(name.substr(0, dot)),
                   url::replace_invalid_utf8(name.substr(dot + 1))};
}

std::string numbered_name(const NameParts& parts, std::int32_t n) {
  std::string out = parts.stem + " (" + std::to_string(n) + ")";
  if (parts.extension)
    out += "." + *parts.extension;
  return out;
}

}  // namespace vellumo::download
