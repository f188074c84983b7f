/*
 * Only a committed offline page is sent to its retry address; any other page, or none, reloads as
 * it is.
 */
#include "core/browser/reload_target.h"

#include "core/policy/link_class.h"

namespace vellumo::browser {

std::optional<std::string> reload_instead(const std::optional<url::Url>& shown) {
  if (!shown || !policy::is_error_page_url(*shown))
    return std::nullopt;
  return std::string(policy::kErrorPageUrl) + "?retry";
}

}  // namespace vellumo::browser
