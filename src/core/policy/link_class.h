#pragma once
// Where a URL belongs relative to the service: inside a Vellumo window, in the default browser, or
// nowhere. Pure functions over parsed URLs; any thread.

#include <string_view>

#include "core/url/url.h"

namespace vellumo::policy {

enum class LinkClass {
  InApp,     // http(s) on the service origin, no credentials, outside the browser-only path
  External,  // http(s) without credentials on another origin, or on the browser-only path
  Blocked,   // any other scheme, or a URL carrying a user name or a password
};

// Paths at and below this one belong to the default browser even on the service origin.
inline constexpr std::string_view kBrowserOnlyPath = "/partners/ticketdealer";

// The built-in offline page: SCHEME://localhost/error.html, or its plain-http form
// http://SCHEME.localhost/error.html.
inline constexpr std::string_view kAssetScheme = "vellumo";
inline constexpr std::string_view kErrorPagePath = "/error.html";
inline constexpr std::string_view kErrorPageUrl = "vellumo://localhost/error.html";

LinkClass classify_link(const url::Url& target, const url::Url& service);

// True for the offline page's address whatever its query and fragment.
bool is_error_page_url(const url::Url& target);

std::string_view to_string(LinkClass c);

}  // namespace vellumo::policy
