// The parsed-value API beyond what the WPT data can express: error kinds, structured hosts,
// origins, the record's fields, and hostile input.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/url/url.h"

namespace vellumo::url {
namespace {

// Turns a result into one comparable string: the href on success, otherwise "failure: " plus the
// error's description. An unexpected failure then shows up in the EXPECT_EQ message without a
// separate assertion.
std::string or_failure(const Result<Url, ParseError>& r) {
  return r ? r->href() : "failure: " + std::string(describe(r.error()));
}

// --- Error kinds ----------------------------------------------------------------------------

struct ErrorCase {
  // base is a raw C string so nullptr can mean no base. input is a std::string so cases can carry
  // embedded NUL bytes.
  const char* name;
  std::string input;
  const char* base;
  ParseError want;
};

class ErrorKindTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorKindTest, ReportsTheKind) {
  const ErrorCase& c = GetParam();
  std::optional<Url> base;
  if (c.base != nullptr) {
    auto b = parse(c.base);
    ASSERT_TRUE(b);
    base = *b;
  }
  const auto r = parse(c.input, base ? &*base : nullptr);
  // The message after ASSERT_FALSE is evaluated only when the assertion fails, that is when r
  // holds a URL, so r->href() is read only when it exists.
  ASSERT_FALSE(r) << r->href();
  // Kinds are compared through their descriptions. EveryKindHasItsOwnLowerCaseName checks that no
  // two kinds share a description, which makes this as strict as comparing the enum values.
  EXPECT_EQ(describe(r.error()), describe(c.want));
}

// Some kinds are reached in more than one way. kEmptyHost comes from a bare scheme, from
// credentials with nothing after the @, and from a port with no host. kInvalidIdn comes from raw
// as well as percent-encoded bytes in the host.
INSTANTIATE_TEST_SUITE_P(
    Url, ErrorKindTest,
    ::testing::Values(
        ErrorCase{"no_base", "dashboard", nullptr, ParseError::kRelativeWithoutBase},
        ErrorCase{"empty_input", "", nullptr, ParseError::kRelativeWithoutBase},
        ErrorCase{"opaque_base", "x", "mailto:a@b", ParseError::kOpaqueBase},
        ErrorCase{"no_host", "http://", nullptr, ParseError::kEmptyHost},
        ErrorCase{"credentials_no_host", "https://user@/x", nullptr, ParseError::kEmptyHost},
        ErrorCase{"port_no_host", "http://:80/", nullptr, ParseError::kEmptyHost},
        ErrorCase{"space_in_host", "http://a b/", nullptr, ParseError::kInvalidHost},
        ErrorCase{"encoded_percent_in_host", "http://a%25b/", nullptr, ParseError::kInvalidHost},
        ErrorCase{"caret_in_opaque_host", "sc://a^b/", nullptr, ParseError::kInvalidHost},
        ErrorCase{"nul_in_host", std::string("http://a\0b/", 11), nullptr,
                  ParseError::kInvalidHost},
        ErrorCase{"bad_punycode_beside_unicode_label", "http://xn--a.\xC3\xA9/", nullptr,
                  ParseError::kInvalidIdn},
        ErrorCase{"disallowed_code_point", "http://\xEF\xB7\x90.com/", nullptr,
                  ParseError::kInvalidIdn},
        ErrorCase{"bidi_rule", "http://a\xD7\x90.com/", nullptr, ParseError::kInvalidIdn},
        ErrorCase{"invalid_utf8_host", "http://\xFF/", nullptr, ParseError::kInvalidIdn},
        ErrorCase{"encoded_invalid_utf8_host", "http://%FF/", nullptr, ParseError::kInvalidIdn},
        ErrorCase{"ipv4_part_too_big", "http://1.2.3.256/", nullptr, ParseError::kInvalidIpv4},
        ErrorCase{"ipv4_five_parts", "http://1.2.3.4.5/", nullptr, ParseError::kInvalidIpv4},
        ErrorCase{"ipv4_bad_octal", "http://a.09/", nullptr, ParseError::kInvalidIpv4},
        ErrorCase{"ipv6_unclosed", "http://[::1/", nullptr, ParseError::kInvalidIpv6},
        ErrorCase{"ipv6_two_compressions", "http://[1::2::3]/", nullptr, ParseError::kInvalidIpv6},
        ErrorCase{"port_letter", "http://h:8x/", nullptr, ParseError::kInvalidPort},
        ErrorCase{"port_too_big", "http://h:65536/", nullptr, ParseError::kPortOutOfRange}),
    [](const auto& info) { return std::string(info.param.name); });

// The kinds array lists nine kinds by hand, and a kind left off it escapes the first-letter and
// uniqueness checks.
TEST(ParseErrorDescribe, EveryKindHasItsOwnLowerCaseName) {
  const ParseError kinds[] = {
      ParseError::kRelativeWithoutBase, ParseError::kOpaqueBase,  ParseError::kEmptyHost,
      ParseError::kInvalidHost,         ParseError::kInvalidIdn,  ParseError::kInvalidIpv4,
      ParseError::kInvalidIpv6,         ParseError::kInvalidPort, ParseError::kPortOutOfRange};
  std::set<std::string_view> seen;
  for (ParseError kind : kinds) {
    const std::string_view text = describe(kind);
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(text[0] >= 'a' && text[0] <= 'z') << text;
    // std::set::insert sets second to false when the text is already present, so a repeated
    // description fails and names the text.
    EXPECT_TRUE(seen.insert(text).second) << "shared by two kinds: " << text;
  }
  EXPECT_EQ(describe(ParseError::kRelativeWithoutBase), "relative URL without a base");
}

// --- Structured hosts -----------------------------------------------------------------------

struct HostCase {
  const char* name;
  const char* input;
  HostKind kind;
  const char* serialized;
};

class HostValueTest : public ::testing::TestWithParam<HostCase> {};

// Each input checks the stored host's kind, its serialize() form, and that hostname() gives the
// same text as serialize().
TEST_P(HostValueTest, KindAndSerialisation) {
  const HostCase& c = GetParam();
  const auto r = parse(c.input);
  ASSERT_TRUE(r) << describe(r.error());
  ASSERT_TRUE(r->host().has_value());
  EXPECT_EQ(r->host()->kind, c.kind);
  EXPECT_EQ(r->host()->serialize(), c.serialized);
  EXPECT_EQ(r->hostname(), c.serialized);
}

// IPv4 traces: 0x7f.1 has two parts, so the last fills the low three bytes, giving 127.0.0.1.
// 0300.0250.0.01 is octal for 192.168.0.1. 3232235521 is 192*2^24 + 168*2^16 + 1, the same
// address. IPv6 compresses the longest zero run, so in 1:0:0:2:0:0:0:3 the run of three wins; when
// two runs of two tie, the first is taken.
INSTANTIATE_TEST_SUITE_P(
    Url, HostValueTest,
    ::testing::Values(
        HostCase{"domain_lowercased", "https://App.Example/", HostKind::kDomain, "app.example"},
        HostCase{"ascii_bad_punycode_kept", "https://XN--a.example/", HostKind::kDomain,
                 "xn--a.example"},
        HostCase{"idn_to_punycode", "https://b\xC3\xBC\x63her.example/", HostKind::kDomain,
                 "xn--bcher-kva.example"},
        HostCase{"ipv4_dotted", "http://192.0.2.1/", HostKind::kIpv4, "192.0.2.1"},
        HostCase{"ipv4_hex_and_short", "http://0x7f.1/", HostKind::kIpv4, "127.0.0.1"},
        HostCase{"ipv4_octal", "http://0300.0250.0.01/", HostKind::kIpv4, "192.168.0.1"},
        HostCase{"ipv4_single_number", "http://3232235521/", HostKind::kIpv4, "192.168.0.1"},
        HostCase{"ipv4_many_leading_zeros",
                 "http://0000000000000000000000000000000000000000000000001/", HostKind::kIpv4,
                 "0.0.0.1"},
        HostCase{"ipv6_first_longest_zero_run", "http://[1:0:0:2:0:0:0:3]/", HostKind::kIpv6,
                 "[1:0:0:2::3]"},
        HostCase{"ipv6_tie_takes_first_run", "http://[1:0:0:2:0:0:3:4]/", HostKind::kIpv6,
                 "[1::2:0:0:3:4]"},
        HostCase{"ipv6_single_zero_not_compressed", "http://[1:0:2:3:4:5:6:7]/", HostKind::kIpv6,
                 "[1:0:2:3:4:5:6:7]"},
        HostCase{"ipv6_embedded_ipv4", "http://[::ffff:192.0.2.1]/", HostKind::kIpv6,
                 "[::ffff:c000:201]"},
        HostCase{"opaque_keeps_case_and_escapes", "sc://H%41st/", HostKind::kOpaque, "H%41st"},
        HostCase{"file_empty", "file:///etc/hosts", HostKind::kEmpty, ""},
        HostCase{"file_localhost_is_empty", "file://localhost/etc/hosts", HostKind::kEmpty, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostValue, AddressesAreStoredAsNumbers) {
  const auto v4 = parse("http://10.1.2.3/");
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->host()->ipv4, 0x0A010203u);
  const auto v6 = parse("http://[2001:db8::8:800:200c:417a]/");
  ASSERT_TRUE(v6);
  const std::array<uint16_t, 8> want{0x2001, 0xdb8, 0, 0, 0x8, 0x800, 0x200c, 0x417a};
  EXPECT_EQ(v6->host()->ipv6, want);
}

// --- Origins ----------------------------------------------------------------------------------

struct OriginCase {
  const char* name;
  const char* a;
  const char* b;
  bool same;
};

class SameOriginTest : public ::testing::TestWithParam<OriginCase> {};

// Both argument orders are tested, so same_origin must give the same answer either way for every
// case.
TEST_P(SameOriginTest, ComparesTuples) {
  const auto a = parse(GetParam().a);
  const auto b = parse(GetParam().b);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(same_origin(*a, *b), GetParam().same);
  EXPECT_EQ(same_origin(*b, *a), GetParam().same);
}

// The origin ignores path, query, fragment, credentials, a written default port and different IPv4
// spellings of one address. It keeps scheme, port and exact host text. The data:, about:blank and
// file: cases compare unequal even to themselves, while blob: takes the origin of the URL inside
// it.
INSTANTIATE_TEST_SUITE_P(
    Url, SameOriginTest,
    ::testing::Values(
        OriginCase{"paths_differ", "https://app.example/a", "https://app.example/b?q#f", true},
        OriginCase{"default_port_written", "https://app.example/", "https://app.example:443/",
                   true},
        OriginCase{"credentials_ignored", "https://u:p@app.example/", "https://app.example/", true},
        OriginCase{"scheme_differs", "http://app.example/", "https://app.example/", false},
        OriginCase{"port_differs", "https://app.example/", "https://app.example:8443/", false},
        OriginCase{"subdomain", "https://app.example/", "https://www.app.example/", false},
        OriginCase{"ipv4_spellings", "http://127.0.0.1:47110/", "http://0x7f.1:47110/", true},
        OriginCase{"loopback_names_differ", "http://127.0.0.1:47110/", "http://localhost:47110/",
                   false},
        OriginCase{"blob_takes_inner_origin", "blob:https://app.example/uuid",
                   "https://app.example/", true},
        OriginCase{"opaque_never_same", "data:text/plain,x", "data:text/plain,x", false},
        OriginCase{"about_blank_opaque", "about:blank", "about:blank", false},
        OriginCase{"file_opaque", "file:///a", "file:///a", false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The record ---------------------------------------------------------------------------------

TEST(UrlRecord, KeepsEmptyQueryAndFragmentApartFromAbsentOnes) {
  // An empty query and fragment stay distinct from absent ones in query(), fragment() and href.
  // search() and hash() give an empty string for both, yet equality still sees the two URLs apart.
  const auto with = parse("https://h/p?#");
  const auto without = parse("https://h/p");
  ASSERT_TRUE(with && without);
  EXPECT_EQ(with->query(), std::optional<std::string>(""));
  EXPECT_EQ(with->fragment(), std::optional<std::string>(""));
  EXPECT_EQ(with->search(), "");
  EXPECT_EQ(with->hash(), "");
  EXPECT_EQ(with->href(), "https://h/p?#");
  EXPECT_FALSE(without->query().has_value());
  EXPECT_FALSE(without->fragment().has_value());
  EXPECT_FALSE(*with == *without);
}

// Dot segments are resolved while parsing. In /a/./b/../c/ the . is dropped, .. removes b, and the
// trailing slash leaves an empty last segment, giving a, c and "".
TEST(UrlRecord, PathIsSegmentsOrOpaque) {
  const auto list = parse("https://h/a/./b/../c/");
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->has_opaque_path());
  EXPECT_EQ(list->path_segments(), (std::vector<std::string>{"a", "c", ""}));
  const auto opaque = parse("mailto:someone@example.com?subject=hi");
  ASSERT_TRUE(opaque);
  EXPECT_TRUE(opaque->has_opaque_path());
  // The mailto URL's opaque path stops at the ?, and the URL has no segment list, no host and a
  // scheme that is not special.
  EXPECT_EQ(opaque->opaque_path(), std::optional<std::string>("someone@example.com"));
  EXPECT_TRUE(opaque->path_segments().empty());
  EXPECT_FALSE(opaque->host().has_value());
  EXPECT_FALSE(opaque->special());
}

// Upper-case scheme and host, a default port and dot segments all vanish in serialisation, so a
// equals b. A fragment alone is enough to make b and c differ.
TEST(UrlRecord, EqualityIsBySerialisation) {
  const auto a = parse("HTTPS://App.Example:443/a/../b");
  const auto b = parse("https://app.example/b");
  const auto c = parse("https://app.example/b#x");
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(*a == *b);
  EXPECT_FALSE(*b == *c);
}

// Each call resolves against the same base. A bare name replaces the last segment, .. climbs one
// level, and a query alone keeps the path. A fragment alone keeps path and query, // keeps only
// the scheme, and an input with its own scheme ignores the base. An empty input gives the base
// without its fragment.
TEST(UrlJoin, ResolvesLikeALinkInThePage) {
  const auto base = parse("https://app.example/docs/guide/intro?x=1#top");
  ASSERT_TRUE(base);
  EXPECT_EQ(or_failure(join(*base, "next")), "https://app.example/docs/guide/next");
  EXPECT_EQ(or_failure(join(*base, "../api")), "https://app.example/docs/api");
  EXPECT_EQ(or_failure(join(*base, "?y=2")), "https://app.example/docs/guide/intro?y=2");
  EXPECT_EQ(or_failure(join(*base, "#end")), "https://app.example/docs/guide/intro?x=1#end");
  EXPECT_EQ(or_failure(join(*base, "//cdn.example/a.js")), "https://cdn.example/a.js");
  EXPECT_EQ(or_failure(join(*base, "")), "https://app.example/docs/guide/intro?x=1");
  EXPECT_EQ(or_failure(join(*base, "mailto:a@b")), "mailto:a@b");
}

// --- Hostile input ------------------------------------------------------------------------------

struct BytesCase {
  const char* name;
  std::string input;
  std::string href;  // empty: must fail
};

class HostileBytesTest : public ::testing::TestWithParam<BytesCase> {};

// A case expected to fail uses EXPECT_FALSE, whose message reads r->href() only when r wrongly
// succeeded. A case expected to succeed goes through or_failure, so an unexpected failure still
// prints its kind.
TEST_P(HostileBytesTest, ParsesToAUrlOrAFailure) {
  const auto r = parse(GetParam().input);
  if (GetParam().href.empty()) {
    EXPECT_FALSE(r) << r->href();
  } else {
    EXPECT_EQ(or_failure(r), GetParam().href);
  }
}

// Each invalid UTF-8 piece becomes one U+FFFD, percent-encoded as its three UTF-8 bytes. An
// encoded surrogate counts as three bad bytes, while a truncated four-byte sequence counts as one.
// The 100000-digit port and IPv4 parts must be rejected. Zeros in front of 80 still give the
// default port, which href omits.
INSTANTIATE_TEST_SUITE_P(
    Url, HostileBytesTest,
    ::testing::Values(
        BytesCase{"invalid_byte_in_path", "http://h/\xFF", "http://h/%EF%BF%BD"},
        BytesCase{"truncated_sequence_at_end", "http://h/\xC3", "http://h/%EF%BF%BD"},
        BytesCase{"encoded_surrogate_is_three_errors", "http://h/\xED\xA0\x80",
                  "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        BytesCase{"truncated_four_byte_is_one_error", "http://h/\xF0\x9F\x98?q",
                  "http://h/%EF%BF%BD?q"},
        BytesCase{"invalid_byte_in_fragment", "about:blank#\x80", "about:blank#%EF%BF%BD"},
        BytesCase{"nul_in_path", std::string("http://h/a\0b", 12), "http://h/a%00b"},
        BytesCase{"nul_in_opaque_host", std::string("sc://a\0b/", 9), ""},
        BytesCase{"nul_stripped_at_ends", std::string("\0http://h/\0", 11), "http://h/"},
        BytesCase{"only_controls", std::string("\0\x01\x1F ", 4), ""},
        BytesCase{"port_of_many_digits", "http://h:" + std::string(100000, '9') + "/", ""},
        BytesCase{"default_port_with_many_zeros", "http://h:" + std::string(100000, '0') + "80/",
                  "http://h/"},
        BytesCase{"ipv4_part_of_many_digits", "http://1." + std::string(100000, '7') + "/", ""},
        BytesCase{"hex_part_of_many_digits", "http://0x" + std::string(100000, 'f') + "/", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Each /seg%2e./.. adds a segment that the .. then pops, because seg%2e. is not a dot segment. A
// path over a megabyte therefore resolves to /, while the 1 MiB query must come back whole.
TEST(HostileInput, MegabytePathAndQueryParse) {
  std::string path;
  while (path.size() < (1u << 20)) {
    path += "/seg%2e./..";
  }
  const auto r = parse("https://h" + path + "?" + std::string(1u << 20, 'q') + "#f");
  ASSERT_TRUE(r) << describe(r.error());
  EXPECT_EQ(r->query()->size(), 1u << 20);
  EXPECT_EQ(r->pathname(), "/");
}

// Only the last @ ends the credentials. The n - 1 before it land in the username as %40, three
// bytes each, so n = 100000 gives 299997 bytes.
TEST(HostileInput, ManyAtSignsGoIntoTheUsername) {
  const size_t n = 100000;
  const auto r = parse("http://" + std::string(n, '@') + "h/");
  ASSERT_TRUE(r) << describe(r.error());
  EXPECT_EQ(r->username().size(), 3 * (n - 1));
  EXPECT_EQ(r->hostname(), "h");
}

// Builds hosts of 5000 labels each. The ASCII labels pass through unchanged, and each accented
// label converts on its own to the same xn-- label.
TEST(HostileInput, HostsOfThousandsOfLabels) {
  std::string ascii;
  std::string unicode;
  for (int i = 0; i < 5000; ++i) {
    ascii += "a.";
    unicode += "\xC3\xA9.";  // é
  }
  const auto plain = parse("https://" + ascii + "example/");
  ASSERT_TRUE(plain) << describe(plain.error());
  EXPECT_EQ(plain->hostname(), ascii + "example");

  const auto idn = parse("https://" + unicode + "example/");
  ASSERT_TRUE(idn) << describe(idn.error());
  EXPECT_EQ(idn->hostname().substr(0, 16), "xn--9ca.xn--9ca.");

  // The last label decides that this is an IPv4 address, which it is not.
  EXPECT_FALSE(parse("https://" + ascii + "1/"));
}

// A single 1 MiB ASCII label is kept whole. The Unicode host is built from many short labels
// instead, each expected to come out as the same xn-- label.
TEST(HostileInput, MegabyteHostsParse) {
  const auto ascii = parse("https://" + std::string(1u << 20, 'a') + "/");
  ASSERT_TRUE(ascii) << describe(ascii.error());
  EXPECT_EQ(ascii->hostname().size(), 1u << 20);

  // Short labels: one Punycode label of a megabyte overflows Punycode's arithmetic and fails.
  std::string wide;
  while (wide.size() < (1u << 20)) {
    wide += "\xE2\x98\x83\xE2\x98\x83.";  // ☃☃, labels ICU has to convert
  }
  const auto idn = parse("https://" + wide + "example/");
  ASSERT_TRUE(idn) << describe(idn.error());
  EXPECT_EQ(idn->hostname().substr(0, 18), "xn--n3ha.xn--n3ha.");
}

// Long domains are converted a group of labels at a time; the Bidi rule must still see the whole.
struct LongDomainCase {
  const char* name;
  std::string head;  // repeated to well past the grouping size
  std::string tail;
  bool ok;
};

class LongDomainTest : public ::testing::TestWithParam<LongDomainCase> {};

// The head is repeated until the host reaches 20000 bytes, then the tail is added, so whatever
// decides the case lies far from at least one end of the domain.
TEST_P(LongDomainTest, JudgesTheWholeDomain) {
  std::string host;
  while (host.size() < 20000) {
    host += GetParam().head;
  }
  const auto r = parse("https://" + host + GetParam().tail + "/");
  EXPECT_EQ(r.ok(), GetParam().ok) << (r ? r->hostname().substr(0, 60) : "failure");
}

// Cases come in pairs. A digit-first label such as 1a passes beside left-to-right labels but fails
// once any right-to-left label appears, however far away. A bad Punycode or disallowed label far
// from the start must still fail the whole host.
INSTANTIATE_TEST_SUITE_P(
    Url, LongDomainTest,
    ::testing::Values(
        // "1a" breaks the Bidi rule only in a domain that holds right-to-left text.
        LongDomainCase{"ltr_labels_digit_first_label_ok", "\xC3\xA9.", "1a.example", true},
        LongDomainCase{"rtl_far_from_digit_first_label", "\xD7\x90.", "x.1a.example", false},
        LongDomainCase{"rtl_far_after_digit_first_label", "1a.\xC3\xA9.", "\xD7\x90", false},
        LongDomainCase{"rtl_labels_valid", "\xD7\x90\xD7\x91.", "\xD7\x92", true},
        LongDomainCase{"bad_punycode_far_away", "\xC3\xA9.", "xn--a.example", false},
        LongDomainCase{"disallowed_far_away", "\xC3\xA9.", "\xEF\xB7\x90.example", false},
        // U+3002, U+FF0E and U+FF61 become label separators only through mapping.
        LongDomainCase{"ideographic_full_stops", "\xC3\xA9\xE3\x80\x82", "example", true},
        LongDomainCase{"fullwidth_full_stops", "\xC3\xA9\xEF\xBC\x8E", "example", true},
        LongDomainCase{"halfwidth_full_stops", "\xC3\xA9\xEF\xBD\xA1", "example", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Each repetition's separator turns into a dot only through mapping. Every repetition must come
// out as the same xn-- label followed by an ASCII dot, exactly as a short host would.
TEST(LongDomain, GroupedConversionMatchesTheShortForm) {
  std::string host;
  std::string want;
  while (host.size() < 20000) {
    host += "b\xC3\xBC\x63her\xE3\x80\x82";
    want += "xn--bcher-kva.";
  }
  const auto r = parse("https://" + host + "example/");
  ASSERT_TRUE(r) << describe(r.error());
  EXPECT_EQ(r->hostname(), want + "example");
}

}  // namespace
}  // namespace vellumo::url
