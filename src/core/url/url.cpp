// Serialisation and the read-only views of a parsed URL.

#include "core/url/url.h"

#include <charconv>

namespace vellumo::url {
namespace {

// Callers pass port numbers, IPv4 octets and IPv6 pieces, so no value needs more than five digits.
// Base 16 writes lower-case letters.
void append_number(std::string& out, unsigned value, int base = 10) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
  out.append(digits, end);
}

// compress = 8 means no run is compressed. Because the comparison is strict, the first of two
// equal runs wins: 2001:db8:0:0:1:0:0:1 becomes "2001:db8::1:0:0:1".
void append_ipv6(std::string& out, const std::array<uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is the one written as "::".
  size_t compress = 8;
  size_t best = 1;
  for (size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < 8 && address[j] == 0) {
      ++j;
    }
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  for (size_t i = 0; i < 8; ++i) {
    // The piece before the run has already written a ':', so the run adds only one more, or "::"
    // at the start. Skipping best - 1 pieces gives "1::" for a run that reaches the end and "::"
    // for all zeros.
    if (i == compress) {
      out += i == 0 ? "::" : ":";
      i += best - 1;
      continue;
    }
    append_number(out, address[i], 16);
    if (i != 7) {
      out += ':';
    }
  }
}

}  // namespace

std::string Host::serialize() const {
  std::string out;
  switch (kind) {
    case HostKind::kDomain:
    case HostKind::kOpaque:
      return name;
    case HostKind::kEmpty:
      return out;
    case HostKind::kIpv4:
      // Octets are written high byte first: 0xC0000201 gives 192, 0, 2, 1.
      for (int shift = 24; shift >= 0; shift -= 8) {
        append_number(out, (ipv4 >> shift) & 0xFF);
        if (shift != 0) {
          out += '.';
        }
      }
      return out;
    case HostKind::kIpv6:
      out += '[';
      append_ipv6(out, ipv6);
      out += ']';
      return out;
  }
  return out;
}

std::string Origin::serialize() const {
  if (opaque) {
    return "null";
  }
  std::string out = scheme + "://" + host.serialize();
  if (port) {
    out += ':';
    append_number(out, *port);
  }
  return out;
}

bool same_origin(const Origin& a, const Origin& b) {
  // Opaque origins never match anything, not even an origin compared with itself.
  return !a.opaque && !b.opaque && a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool same_origin(const Url& a, const Url& b) {
  return same_origin(a.origin(), b.origin());
}

bool Url::special() const {
  return scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
         scheme_ == "ftp" || scheme_ == "file";
}

Origin Url::origin() const {
  // Only an inner http or https URL lends its origin; a blob URL wrapping any other scheme gets an
  // opaque origin.
  if (scheme_ == "blob") {
    // A blob URL created by a page carries that page's origin in its path.
    auto inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
      return inner->origin();
    }
    return Origin{};
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
      scheme_ == "ftp") {
    // An absent host reads as the empty Host.
    return Origin{false, scheme_, host_.value_or(Host{}), port_};
  }
  return Origin{};  // file and every other scheme
}

std::string Url::href() const {
  std::string out = scheme_;
  out += ':';
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += '@';
    }
    out += host_->serialize();
    if (port_) {
      out += ':';
      append_number(out, *port_);
    }
  } else if (!opaque_path_ && segments_.size() > 1 && segments_.front().empty()) {
    // Without this, a path starting with an empty segment would read back as a host.
    out += "/.";
  }
  // Segments are each written with a leading '/'; an opaque path is written as stored.
  out += pathname();
  if (query_) {
    out += '?';
    out += *query_;
  }
  if (fragment_) {
    out += '#';
    out += *fragment_;
  }
  return out;
}

std::string Url::host_and_port() const {
  if (!host_) {
    return {};
  }
  std::string out = host_->serialize();
  if (port_) {
    out += ':';
    append_number(out, *port_);
  }
  return out;
}

std::string Url::hostname() const {
  return host_ ? host_->serialize() : std::string();
}

std::string Url::port_string() const {
  std::string out;
  if (port_) {
    append_number(out, *port_);
  }
  return out;
}

std::string Url::pathname() const {
  if (opaque_path_) {
    return *opaque_path_;
  }
  std::string out;
  for (const auto& segment : segments_) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string Url::search() const {
  // An empty query gives "", while href() still writes the bare "?". hash() treats an empty
  // fragment the same way.
  return query_ && !query_->empty() ? "?" + *query_ : "";
}

std::string Url::hash() const {
  return fragment_ && !fragment_->empty() ? "#" + *fragment_ : "";
}

}  // namespace vellumo::url
