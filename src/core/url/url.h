#pragma once
// URLs as parsed values, read the way a web engine reads them (the WHATWG URL Standard's basic URL
// parser, UTF-8, no state override). Every navigation decision compares these values, so a reading
// that differs from the engine's is a hole in the link policy.
//
// Threads: everything here is pure and works on values; any thread may call any function, and
// distinct objects may be used from distinct threads at once.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.h"

namespace vellumo::url {

// Why an input is not a URL. Only the failures; the Standard's non-fatal validation errors are not
// reported.
enum class ParseError {
  kRelativeWithoutBase,  // no scheme and no base to resolve against
  kOpaqueBase,           // relative input against a base such as "mailto:x" or "data:,x"
  kEmptyHost,            // a special URL ("http://", "https://user@/") without a host
  kInvalidHost,          // a forbidden code point in a host
  kInvalidIdn,           // domain to ASCII (UTS #46) refused the host
  kInvalidIpv4,          // a host that ends in a number but is no IPv4 address
  kInvalidIpv6,          // a malformed "[...]" host
  kInvalidPort,          // a port with a non-digit
  kPortOutOfRange,       // a port above 65535
};

// Short lower-case English name of the failure, for an "Error: ..." line.
std::string_view describe(ParseError error);

enum class HostKind { kDomain, kIpv4, kIpv6, kOpaque, kEmpty };

// A parsed host. `name` holds the ASCII domain or the percent-encoded opaque host; `ipv4` and
// `ipv6` hold the address for those kinds and are zero otherwise.
struct Host {
  HostKind kind = HostKind::kEmpty;
  std::string name;
  uint32_t ipv4 = 0;
  std::array<uint16_t, 8> ipv6{};

  // "example.com", "192.0.2.1", "[2001:db8::1]", "" for the empty host.
  std::string serialize() const;
  bool operator==(const Host&) const = default;
};

// An origin: a (scheme, host, port) tuple, or opaque. Each opaque origin is unique, so two opaque
// origins are never the same origin, not even two read from the same URL.
struct Origin {
  bool opaque = true;
  std::string scheme;
  Host host;
  std::optional<uint16_t> port;

  // "https://example.com:8443", or "null" when opaque.
  std::string serialize() const;
};

bool same_origin(const Origin& a, const Origin& b);

// The URL record. Values only come from parse(), so href() of any Url parses again to itself.
class Url {
 public:
  // The record's fields.
  const std::string& scheme() const { return scheme_; }  // lower case, without ':'
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  const std::optional<Host>& host() const { return host_; }  // nullopt: no host at all
  std::optional<uint16_t> port() const { return port_; }     // nullopt also for the default port
  bool has_opaque_path() const { return opaque_path_.has_value(); }
  const std::vector<std::string>& path_segments() const { return segments_; }
  const std::optional<std::string>& opaque_path() const { return opaque_path_; }
  const std::optional<std::string>& query() const { return query_; }        // without '?'
  const std::optional<std::string>& fragment() const { return fragment_; }  // without '#'

  // http, https, ws, wss, ftp and file.
  bool special() const;
  Origin origin() const;

  // The serialisation, and the getters in the forms of the URL Standard's JavaScript API.
  std::string href() const;
  std::string protocol() const { return scheme_ + ":"; }
  std::string host_and_port() const;  // API "host": "example.com:8080"
  std::string hostname() const;
  std::string port_string() const;  // API "port": "" or digits
  std::string pathname() const;
  std::string search() const;  // "" or "?query"
  std::string hash() const;    // "" or "#fragment"

  // Two URLs are equal when their serialisations are.
  friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

 private:
  friend class UrlBuilder;
  Url() = default;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<Host> host_;
  std::optional<uint16_t> port_;
  std::vector<std::string> segments_;
  std::optional<std::string> opaque_path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

bool same_origin(const Url& a, const Url& b);

// Parses `input` (UTF-8; ill-formed sequences read as U+FFFD), resolving it against `base` when
// given. Any byte sequence is accepted as input; the cost is linear in its length.
Result<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);

// The URL that `relative` refers to from `base`, as a link in a page at `base` would.
Result<Url, ParseError> join(const Url& base, std::string_view relative);

}  // namespace vellumo::url
