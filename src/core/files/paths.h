#pragma once
// Paths as text. Pure; any thread.

#include <string>
#include <string_view>

namespace vellumo::files {

// `folder` and `name` with exactly one separator between them, as the toolkit's file-name builder
// joins two parts: separators at the end of `folder` and at the start of `name` are one; an empty
// part is left out. Nothing is resolved, so ".." and links stay as given.
std::string join(std::string_view folder, std::string_view name);

}  // namespace vellumo::files
