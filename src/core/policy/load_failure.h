#pragma once
// Which load failures leave a web view alone; every other one leads to the offline page. Pure; any
// thread.

#include <string_view>

namespace vellumo::policy {

// The engine's error domains and codes for the three failures that are not failures of the
// service: the load was cancelled (WebKitNetworkError 302), the frame load was interrupted by a
// policy change, e.g. a refused navigation or a response turned into a download (WebKitPolicyError
// 102), and a plug-in will handle the load (WebKitPluginError 204). Domains compare whole.
bool is_ignored_load_failure(std::string_view domain, int code);

}  // namespace vellumo::policy
