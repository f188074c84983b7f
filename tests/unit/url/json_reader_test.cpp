// The test data reader: strings must reach the parser byte for byte as a browser would hand them
// over, or a WPT case tests something other than what it says.

#include <gtest/gtest.h>

#include "json_reader.h"

namespace vellumo::testing {
namespace {

// Each case pairs JSON source with the exact bytes wanted back. want is a std::string so the
// nul_escape case can hold its embedded NUL, which a const char* would cut short.
struct StringCase {
  const char* name;
  const char* json;
  std::string want;
};

class JsonStringTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(JsonStringTest, DecodesToUtf8) {
  const auto doc = parse_json(GetParam().json);
  ASSERT_TRUE(doc) << doc.error().message;
  ASSERT_NE(doc->string(), nullptr);
  // Comparing std::string values compares length as well as bytes, so a decoder that stopped at
  // the NUL or dropped a replacement byte fails here.
  EXPECT_EQ(*doc->string(), GetParam().want);
}

// The third argument names each instantiated test after the case's name field, so names must stay
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Json, JsonStringTest,
    ::testing::Values(StringCase{"simple_escapes", R"("a\"\\\/\b\f\n\r\t")", "a\"\\/\b\f\n\r\t"},
                      StringCase{"nul_escape", R"("a\u0000b")", std::string("a\0b", 3)},
                      StringCase{"bmp_escape", R"("\u00e9\u2603")", "\xC3\xA9\xE2\x98\x83"},
                      StringCase{"surrogate_pair", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
                      StringCase{"lone_high_surrogate", R"("\ud800x")", "\xEF\xBF\xBDx"},
                      StringCase{"lone_low_surrogate", R"("\udc00")", "\xEF\xBF\xBD"},
                      StringCase{"high_then_non_surrogate", R"("\ud800\u0041")",
                                 "\xEF\xBF\xBD"
                                 "A"},
                      StringCase{"raw_utf8", "\"\xE2\x98\x83\"", "\xE2\x98\x83"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectCase {
  const char* name;
  std::string json;
};

class JsonRejectTest : public ::testing::TestWithParam<RejectCase> {};

// Only failure is checked, not which error. parse_json must also return on the 100000 open
// brackets rather than hang or crash.
TEST_P(JsonRejectTest, Fails) {
  EXPECT_FALSE(parse_json(GetParam().json));
}

INSTANTIATE_TEST_SUITE_P(Json, JsonRejectTest,
                         ::testing::Values(RejectCase{"empty", ""},
                                           RejectCase{"unclosed_array", "[1,"},
                                           RejectCase{"missing_colon", "{\"a\" 1}"},
                                           RejectCase{"unterminated_string", "\"abc"},
                                           RejectCase{"unknown_escape", "\"\\x\""},
                                           RejectCase{"short_unicode_escape", "\"\\u12\""},
                                           RejectCase{"trailing_text", "[1] x"},
                                           RejectCase{"bad_literal", "tru"},
                                           RejectCase{"hostile_nesting", std::string(100000, '[')}),
                         [](const auto& info) { return std::string(info.param.name); });

// Walks a shape like the WPT file: a top-level array that mixes a comment string with case
// objects. member gives nullptr for a missing key, and is_null tells an explicit null apart from
// absence.
TEST(JsonDocument, ReadsObjectsArraysAndNull) {
  const auto doc = parse_json(R"([ "comment", {"input": "a", "base": null, "failure": true} ])");
  ASSERT_TRUE(doc) << doc.error().message;
  ASSERT_NE(doc->array(), nullptr);
  ASSERT_EQ(doc->array()->size(), 2u);
  const JsonValue& c = (*doc->array())[1];
  ASSERT_NE(c.member("input"), nullptr);
  EXPECT_EQ(*c.member("input")->string(), "a");
  EXPECT_TRUE(c.member("base")->is_null());
  ASSERT_NE(c.member("failure")->boolean(), nullptr);
  EXPECT_TRUE(*c.member("failure")->boolean());
  EXPECT_EQ(c.member("absent"), nullptr);
}

}  // namespace
}  // namespace vellumo::testing
