/*
 * Maps each ParseError to the short message that describe() returns.
 */
#include "core/url/url.h"

namespace vellumo::url {

std::string_view describe(ParseError error) {
  switch (error) {
    case ParseError::kRelativeWithoutBase:
      return "relative URL without a base";
    case ParseError::kOpaqueBase:
      return "relative URL against a base with an opaque path";
    case ParseError::kEmptyHost:
      return "empty host";
    case ParseError::kInvalidHost:
      return "invalid host";
    case ParseError::kInvalidIdn:
      return "invalid international domain name";
    case ParseError::kInvalidIpv4:
      return "invalid IPv4 address";
    case ParseError::kInvalidIpv6:
      return "invalid IPv6 address";
    case ParseError::kInvalidPort:
      return "invalid port number";
    case ParseError::kPortOutOfRange:
      return "port number out of range";
  }
  // Reached only for a value that matches no listed enumerator, such as an integer cast to
  // ParseError; such a value gets this generic message.
  return "invalid URL";
}

}  // namespace vellumo::url
