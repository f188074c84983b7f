// Every case of the web-platform-tests URL data, and the product's own cases in the same form, as
// separately named tests.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "core/url/url.h"
#include "url_cases.h"

namespace vellumo::testing {

namespace {

// Control and non-ASCII bytes as \xNN, so that test listings stay one line per case.
std::string printable(const std::string& s) {
  // Bytes below 0x20, bytes from 0x7F up, backslash and quote are written as \x plus two
  // upper-case hex digits, high nibble first.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b >= 0x7F || ch == '\\' || ch == '"') {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace

// gtest finds this PrintTo through argument-dependent lookup because it sits in UrlCase's
// namespace. It uses it when listing or reporting a parameter.
void PrintTo(const UrlCase& c, std::ostream* os) {
  *os << "input=" << printable(c.input) << " base=" << (c.base ? printable(*c.base) : "null");
}

namespace {

using url::Url;

// Maps each WPT field name to the Url accessor that yields it: host goes to host_and_port and port
// to port_string. A name not listed adds a failure and returns an empty string.
std::string field(const Url& u, const std::string& name) {
  if (name == "href")
    return u.href();
  if (name == "origin")
    return u.origin().serialize();
  if (name == "protocol")
    return u.protocol();
  if (name == "username")
    return u.username();
  if (name == "password")
    return u.password();
  if (name == "host")
    return u.host_and_port();
  if (name == "hostname")
    return u.hostname();
  if (name == "port")
    return u.port_string();
  if (name == "pathname")
    return u.pathname();
  if (name == "search")
    return u.search();
  if (name == "hash")
    return u.hash();
  ADD_FAILURE() << "unknown field " << name;
  return {};
}

class UrlDataTest : public ::testing::TestWithParam<UrlCase> {};

// A load error fails first, and a base that will not parse stops the case. A failure case ends
// once parsing fails. Otherwise only fields present in the data are compared, followed by a
// parse-again check on href.
TEST_P(UrlDataTest, Parses) {
  const UrlCase& c = GetParam();
  ASSERT_TRUE(c.load_error.empty()) << c.load_error;

  std::optional<Url> base;
  if (c.base) {
    auto parsed_base = url::parse(*c.base);
    ASSERT_TRUE(parsed_base) << "base does not parse: " << url::describe(parsed_base.error());
    base = *parsed_base;
  }
  const auto result = url::parse(c.input, base ? &*base : nullptr);
  if (c.failure) {
    EXPECT_FALSE(result) << "expected failure, got " << result->href();
    return;
  }
  ASSERT_TRUE(result) << "failed: " << url::describe(result.error());
  for (const auto& [name, want] : c.expected) {
    EXPECT_EQ(field(*result, name), want) << name;
  }

  // What we write out must read back as the same URL.
  const auto again = url::parse(result->href());
  ASSERT_TRUE(again) << "href does not parse again: " << url::describe(again.error());
  EXPECT_EQ(again->href(), result->href());
}

std::string case_name(const ::testing::TestParamInfo<UrlCase>& info) {
  return info.param.name;
}

// Both suites pass an empty prefix, and the instantiation names Wpt and Product keep their test
// names apart. VELLUMO_URL_TEST_DATA must expand to a string literal for the concatenation to
// compile.
INSTANTIATE_TEST_SUITE_P(
    Wpt, UrlDataTest,
    ::testing::ValuesIn(load_url_cases(VELLUMO_URL_TEST_DATA "/urltestdata.json", "")), case_name);

INSTANTIATE_TEST_SUITE_P(
    Product, UrlDataTest,
    ::testing::ValuesIn(load_url_cases(VELLUMO_URL_TEST_DATA "/product_cases.json", "")),
    case_name);

}  // namespace
}  // namespace vellumo::testing
