// vellumo-url INPUT [BASE]: how this program reads a URL, as one JSON object in the URL Standard's
// API terms, for comparing with what a browser's `new URL(INPUT, BASE)` gives.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/url/url.h"

namespace {

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string describe_json(const vellumo::url::Url& u) {
  const std::pair<const char*, std::string> fields[] = {
      {"href", u.href()},         {"origin", u.origin().serialize()},
      {"protocol", u.protocol()}, {"username", u.username()},
      {"password", u.password()}, {"host", u.host_and_port()},
      {"hostname", u.hostname()}, {"port", u.port_string()},
      {"pathname", u.pathname()}, {"search", u.search()},
      {"hash", u.hash()},
  };
  std::string out = "{";
  for (const auto& [name, value] : fields) {
    if (out.size() > 1) {
      out += ", ";
    }
    append_json_string(out, name);
    out += ": ";
    append_json_string(out, value);
  }
  return out + "}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: vellumo-url INPUT [BASE]\n");
    return 2;
  }
  std::optional<vellumo::url::Url> base;
  if (argc == 3) {
    auto parsed = vellumo::url::parse(argv[2]);
    if (!parsed) {
      std::puts("{\"failure\": true}");  // as the URL constructor, which throws for a bad base
      return 0;
    }
    base = std::move(parsed).value();
  }
  const auto result = vellumo::url::parse(argv[1], base ? &*base : nullptr);
  std::puts(result ? describe_json(*result).c_str() : "{\"failure\": true}");
  return 0;
}
