#pragma once
// What a reload key does to the page a window shows. Pure; any thread.

#include <optional>
#include <string>

#include "core/url/url.h"

namespace vellumo::browser {

// The address to load instead of reloading `shown` (the page the view last committed): for the
// offline page, its own retry link, so that the key does what its "Erneut versuchen" does, through
// the same navigation rules, and the built-in page never stacks up in the history. Nothing for any
// other page, which is reloaded as it is.
std::optional<std::string> reload_instead(const std::optional<url::Url>& shown);

}  // namespace vellumo::browser
