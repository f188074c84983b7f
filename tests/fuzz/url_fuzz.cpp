// libFuzzer target: any bytes, parsed alone and against a set of bases (and against a base taken
// from the input itself, after its first 0xFF byte), must give a URL or a failure; every URL's
// serialisation must parse again to the same serialisation.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/url/url.h"

namespace {

using vellumo::url::parse;
using vellumo::url::Url;

[[noreturn]] void die(const char* what, std::string_view href) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(href.size()), href.data());
  std::abort();
}

void check(const Url& url) {
  const std::string href = url.href();
  for (char c : href) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || b < 0x20) {
      die("href holds a control or non-ASCII byte", href);
    }
  }
  const auto again = parse(href);
  if (!again) {
    die("href does not parse again", href);
  }
  if (again->href() != href) {
    die("href parses to a different href", again->href());
  }
  if (again->origin().serialize() != url.origin().serialize()) {
    die("origin changes on reparse", href);
  }
  if (url.protocol() + (url.host() ? "//" : "") !=
      href.substr(0, url.protocol().size() + (url.host() ? 2 : 0))) {
    die("href does not start with the protocol", href);
  }
}

const std::vector<Url>& bases() {
  static const std::vector<Url> all = [] {
    std::vector<Url> out;
    for (const char* text :
         {"http://user:pass@example.com:8080/a/b/c?q=1#f", "https://[::1]/x/",
          "file:///C:/dir/file", "file://host/share/file", "sc://opaque-host/p/q",
          "sc:opaque-path?q", "about:blank", "data:text/plain,x", "ws://h/"}) {
      auto url = parse(text);
      if (!url) {
        die("a fixed base does not parse", text);
      }
      out.push_back(std::move(url).value());
    }
    return out;
  }();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto url = parse(input)) {
    check(*url);
  }
  for (const Url& base : bases()) {
    if (auto url = parse(input, &base)) {
      check(*url);
    }
  }
  const size_t split = input.find('\xFF');
  if (split != std::string_view::npos) {
    if (auto base = parse(input.substr(split + 1))) {
      if (auto url = parse(input.substr(0, split), &*base)) {
        check(*url);
      }
    }
  }
  return 0;
}
