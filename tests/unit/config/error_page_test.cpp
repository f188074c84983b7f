// The offline page as the program serves it: decompressed from the built-in asset table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/config/assets.h"

namespace vellumo::config {
namespace {

// Loads the built-in /error.html for each test and keeps it byte for byte in a string, so every
// check sees the page exactly as served.
class ErrorPage : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto bytes = get_asset("/error.html");
    // Asserting in SetUp stops the test before any check runs against an empty page_ when the
    // asset is missing.
    ASSERT_TRUE(bytes.has_value());
    page_.assign(bytes->begin(), bytes->end());
  }

  // Overlapping matches are counted too, because the search resumes one byte after each hit. For
  // example, "aa" is found twice in "aaa".
  std::size_t count(std::string_view needle) const {
    std::size_t n = 0;
    for (std::size_t at = page_.find(needle); at != std::string::npos;
         at = page_.find(needle, at + 1)) {
      ++n;
    }
    return n;
  }

  std::string page_;
};

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    // lo and hi narrow only the second byte of a sequence. Every later continuation byte must lie
    // in 0x80–0xbf.
    unsigned char lo = 0x80;
    unsigned char hi = 0xbf;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xc2 && b <= 0xdf) {
      len = 2;
    } else if (b >= 0xe0 && b <= 0xef) {
      len = 3;
      // After 0xe0 the second byte must be at least 0xa0, which excludes overlong three-byte
      // forms. After 0xed it may be at most 0x9f, which keeps U+D800–U+DFFF out, so "\xed\xa0\x80"
      // fails here.
      lo = b == 0xe0 ? 0xa0 : 0x80;
      hi = b == 0xed ? 0x9f : 0xbf;
    } else if (b >= 0xf0 && b <= 0xf4) {
      len = 4;
      // After 0xf0 the second byte must be at least 0x90, which excludes overlong forms. After
      // 0xf4 it may be at most 0x8f, so "\xf4\x90\x80\x80", which would be U+110000, fails.
      lo = b == 0xf0 ? 0x90 : 0x80;
      hi = b == 0xf4 ? 0x8f : 0xbf;
    } else {
      return false;
    }
    // A sequence whose declared length runs past the end is an error, as with a lone "\xc3".
    if (i + len > s.size()) {
      return false;
    }
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xbf)) {
        return false;
      }
    }
    i += len;
  }
  return true;
}

// Checks the checker itself before it judges the page: one string that must be accepted, and one
// rejection for each rule.
TEST(Utf8Check, RejectsWhatItMust) {
  EXPECT_TRUE(
      is_valid_utf8("Pr\xc3\xbc"
                    "fe"));
  EXPECT_FALSE(
      is_valid_utf8("Pr\xfc"
                    "fe"));                         // Latin-1
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xc3"));              // cut short
  EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));  // above U+10FFFF
}

TEST_F(ErrorPage, IsUtf8WithTheUmlautsWrittenLiterally) {
  EXPECT_TRUE(is_valid_utf8(page_));
  EXPECT_NE(page_.find("Pr\xc3\xbc"
                       "fe"),
            std::string::npos);  // ü
  EXPECT_NE(page_.find("\xc3\xb6"
                       "ffnen."),
            std::string::npos);  // ö
  // Finding neither entity shows that no umlaut is spelled as an entity anywhere in the page.
  EXPECT_EQ(page_.find("&uuml;"), std::string::npos);
  EXPECT_EQ(page_.find("&ouml;"), std::string::npos);
}

TEST_F(ErrorPage, CarriesNoScript) {
  // Searching a lower-cased copy makes the checks also catch <SCRIPT, JavaScript: and onClick=.
  std::string lower = page_;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  EXPECT_EQ(lower.find("<script"), std::string::npos);
  EXPECT_EQ(lower.find("javascript:"), std::string::npos);
  // The leading \s keeps words that merely contain "on", such as the page's own content=
  // attributes, from matching. After a space, onclick=, onload = and similar handlers do match.
  EXPECT_FALSE(std::regex_search(lower, std::regex(R"(\son[a-z]+\s*=)")))
      << "no event-handler attributes";
}

TEST_F(ErrorPage, PartsAppearOnceAndInDocumentOrder) {
  const std::vector<std::string> parts = {
      "<!DOCTYPE html>",
      "<html lang=\"de\">",
      "<head>",
      "<meta charset=\"utf-8\">",
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'; base-uri 'none'; form-action 'none'\">",
      "<title>Vellumo ist gerade nicht erreichbar</title>",
      "<style>",
      "</style>",
      "</head>",
      "<body>",
      "<main>",
      "<h1>Vellumo ist gerade nicht erreichbar</h1>",
      "<p>Pr\xc3\xbc"
      "fe deine Internetverbindung und versuche, den Posteingang erneut zu "
      "\xc3\xb6"
      "ffnen.</p>",
      "<a id=\"retry\" href=\"?retry\">Erneut versuchen</a>",
      "</main>",
      "</body>",
      "</html>",
  };
  // rfind with position 0 only looks for a match starting at index 0. It therefore returns 0
  // exactly when the page begins with the doctype.
  EXPECT_EQ(page_.rfind("<!DOCTYPE html>", 0), 0u) << "the document type comes first";
  std::size_t previous = 0;
  for (const std::string& part : parts) {
    // Counting first makes a duplicated part fail, even though find alone would return the first
    // copy and pass the order check.
    EXPECT_EQ(count(part), 1u) << part;
    const std::size_t at = page_.find(part);
    ASSERT_NE(at, std::string::npos) << part;
    // Each part must start no earlier than the one before it, which fixes the order of all the
    // listed parts.
    EXPECT_GE(at, previous) << part << " is out of order";
    previous = at;
  }
  // Nothing beyond the parts above: no second paragraph or link, nothing that loads.
  const std::vector<std::pair<std::string_view, std::size_t>> elements = {
      {"<meta", 3}, {"<title", 1}, {"<style", 1}, {"<main", 1}, {"<h1", 1},     {"<p", 1},
      {"<a", 1},    {"<link", 0},  {"<img", 0},   {"<form", 0}, {"<iframe", 0}, {"<base", 0}};
  // These counts match prefixes, so "<p" would also count <pre and "<a" would count <abbr; any
  // extra element of such a kind fails. "<meta" is 3, for charset, viewport and the
  // content-security policy.
  for (const auto& [tag, times] : elements) {
    EXPECT_EQ(count(tag), times) << tag;
  }
}

using Declarations = std::vector<std::pair<std::string, std::string>>;
using Rules = std::vector<std::pair<std::string, Declarations>>;

// Strips spaces, tabs, carriage returns and newlines at both ends. An input that is all blanks
// gives an empty string.
std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

// Splits a plain style block (no comments, no at-rules, no nesting) into rules and declarations,
// so the check does not depend on how the block is laid out.
Rules parse_style(std::string_view css) {
  Rules rules;
  std::size_t at = 0;
  // Each pass takes the next '{' after the previous '}', and the text between them becomes that
  // rule's selector.
  for (std::size_t open = css.find('{', at); open != std::string_view::npos;
       open = css.find('{', at)) {
    const std::size_t close = css.find('}', open);
    // A '{' without a closing '}' ends the loop, which leaves the rest to the leftover check
    // below.
    if (close == std::string_view::npos) {
      break;
    }
    Declarations declarations;
    std::string_view body = css.substr(open + 1, close - open - 1);
    while (!body.empty()) {
      const std::size_t semi = body.find(';');
      // When no ';' is left, substr(0, npos) takes the whole remainder, so a last declaration
      // written without ';' is still read.
      const std::string_view decl = body.substr(0, semi);
      if (const std::size_t colon = decl.find(':'); colon != std::string_view::npos) {
        declarations.emplace_back(trim(decl.substr(0, colon)), trim(decl.substr(colon + 1)));
      } else if (!trim(decl).empty()) {
        declarations.emplace_back(trim(decl), "");
      }
      body = semi == std::string_view::npos ? std::string_view{} : body.substr(semi + 1);
    }
    // Example: "p { a: b; }" gives the selector "p" with the single declaration {"a", "b"}.
    rules.emplace_back(trim(css.substr(at, open - at)), std::move(declarations));
    at = close + 1;
  }
  if (!trim(css.substr(at)).empty()) {
    rules.emplace_back(trim(css.substr(at)), Declarations{});  // unparsed rest shows in the diff
  }
  return rules;
}

TEST_F(ErrorPage, StyleBlockHoldsExactlyTheHouseRules) {
  const std::size_t open = page_.find("<style>");
  const std::size_t close = page_.find("</style>");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  // 7 is the length of "<style>", so css runs from just after the opening tag to just before
  // "</style>".
  const std::string css = page_.substr(open + 7, close - open - 7);
  const Rules expected = {
      {":root", {{"color-scheme", "light dark"}, {"font-family", "system-ui, sans-serif"}}},
      {"body",
       {{"box-sizing", "border-box"},
        {"display", "grid"},
        {"min-height", "100vh"},
        {"margin", "0"},
        {"padding", "2rem"},
        {"place-items", "center"}}},
      {"main", {{"width", "min(100%, 28rem)"}}},
      {"h1", {{"font-size", "1.65rem"}, {"line-height", "1.2"}}},
      {"p", {{"line-height", "1.55"}}},
      {"a",
       {{"display", "inline-block"},
        {"margin-top", ".5rem"},
        {"border-radius", ".5rem"},
        {"padding", ".65rem 1rem"},
        {"background", "#254de4"},
        {"color", "#fff"},
        {"font-weight", "600"}}},
  };
  // Comparing parsed pairs lets spacing and line breaks change freely. Any changed, added, missing
  // or reordered rule or declaration still fails.
  EXPECT_EQ(parse_style(css), expected);
}

// Shows that the parser reports extra rules and declarations instead of dropping them, so the
// comparison above would notice them.
TEST(StyleParser, SeesAnExtraRuleAndAnExtraDeclaration) {
  EXPECT_EQ(parse_style("p { a: b; } q { c: d; e: f }"),
            (Rules{{"p", {{"a", "b"}}}, {"q", {{"c", "d"}, {"e", "f"}}}}));
  EXPECT_EQ(parse_style("p { a: b; } stray"), (Rules{{"p", {{"a", "b"}}}, {"stray", {}}}));
}

}  // namespace
}  // namespace vellumo::config
