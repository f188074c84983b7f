/*
 * Matches exact domain and code pairs; a listed code under any other domain still leads to the
 * offline page.
 */
#include "core/policy/load_failure.h"

namespace vellumo::policy {

bool is_ignored_load_failure(std::string_view domain, int code) {
  return (domain == "WebKitNetworkError" && code == 302) ||
         (domain == "WebKitPolicyError" && code == 102) ||
         (domain == "WebKitPluginError" && code == 204);
}

}  // namespace vellumo::policy
