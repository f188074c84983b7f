/*
 * Classifies URLs against the service origin and recognises the offline page's two address forms.
 * classify_link checks scheme, then credentials, then origin, then the browser-only path.
 * is_error_page_url requires an exact host, no port, no credentials and the fixed path.
 */
#include "core/policy/link_class.h"

#include <string>

namespace vellumo::policy {
namespace {

bool is_http(const url::Url& u) {
  return u.scheme() == "http" || u.scheme() == "https";
}

std::uint16_t effective_port(const url::Url& u) {
  if (u.port())
    return *u.port();
  return u.scheme() == "https" ? 443 : 80;
}

bool same_service_origin(const url::Url& a, const url::Url& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && effective_port(a) == effective_port(b);
}

}  // namespace

LinkClass classify_link(const url::Url& target, const url::Url& service) {
  if (!is_http(target))
    return LinkClass::Blocked;
  if (!target.username().empty() || !target.password().empty())
    return LinkClass::Blocked;
  if (!same_service_origin(target, service))
    return LinkClass::External;
  const std::string path = target.pathname();
  if (path == kBrowserOnlyPath)
    return LinkClass::External;
  // Only a whole path segment below the browser-only path matches: "/partners/ticketdealer/x" is
  // External, while "/partners/ticketdealerx" stays InApp.
  if (path.size() > kBrowserOnlyPath.size() &&
      path.compare(0, kBrowserOnlyPath.size(), kBrowserOnlyPath) == 0 &&
      path[kBrowserOnlyPath.size()] == '/') {
    return LinkClass::External;
  }
  return LinkClass::InApp;
}

bool is_error_page_url(const url::Url& target) {
  const std::optional<url::Host>& host = target.host();
  // Any other host kind, or no host at all, is refused before the host's name is read.
  if (!host || (host->kind != url::HostKind::kDomain && host->kind != url::HostKind::kOpaque)) {
    return false;
  }
  const std::string plain_http_host = std::string(kAssetScheme) + ".localhost";
  const bool asset_form = target.scheme() == kAssetScheme && host->name == "localhost";
  const bool http_form = target.scheme() == "http" && host->name == plain_http_host;
  if (!asset_form && !http_form)
    return false;
  if (target.port())
    return false;
  if (!target.username().empty() || !target.password().empty())
    return false;
  return !target.has_opaque_path() && target.pathname() == kErrorPagePath;
}

std::string_view to_string(LinkClass c) {
  switch (c) {
    case LinkClass::InApp:
      return "InApp";
    case LinkClass::External:
      return "External";
    case LinkClass::Blocked:
      return "Blocked";
  }
  return "?";
}

}  // namespace vellumo::policy
