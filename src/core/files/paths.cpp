/*
 * Joins two path parts with one slash between them, trimming slashes where they meet; for example,
 * "/a//" and "/b" give "/a/b", and "/" with "b" gives "/b".
 */
#include "core/files/paths.h"

namespace vellumo::files {

std::string join(std::string_view folder, std::string_view name) {
  if (folder.empty())
    return std::string(name);
  if (name.empty())
    return std::string(folder);
  std::string_view head = folder;
  while (head.size() > 1 && head.back() == '/')
    head.remove_suffix(1);
  while (!name.empty() && name.front() == '/')
    name.remove_prefix(1);
  std::string out(head);
  if (out.back() != '/')
    out += '/';
  out += name;
  return out;
}

}  // namespace vellumo::files
