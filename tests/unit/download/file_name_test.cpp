#include <gtest/gtest.h>

#include <string>

#include "core/download/file_name.h"

namespace vellumo::download {
namespace {

std::string case_name(std::string_view s) {
  std::string out;
  for (char c : s)
    out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

// ---- the first and second variant of a taken name ----

struct VariantCase {
  std::string_view name;
  std::string_view file_name;
  std::string_view first;
  std::string_view second;
};

class Variants : public ::testing::TestWithParam<VariantCase> {};

TEST_P(Variants, NumberGoesBeforeTheExtension) {
  NameParts parts = split_file_name(GetParam().file_name);
  EXPECT_EQ(numbered_name(parts, 1), GetParam().first);
  EXPECT_EQ(numbered_name(parts, 2), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Variants,
    ::testing::Values(VariantCase{"plain", "report.pdf", "report (1).pdf", "report (2).pdf"},
                      VariantCase{"two dots", "archive.tar.gz", "archive.tar (1).gz",
                                  "archive.tar (2).gz"},
                      VariantCase{"no dot", "README", "README (1)", "README (2)"},
                      VariantCase{"only a leading dot", ".profile", ".profile (1)", ".profile (2)"},
                      VariantCase{"leading dot and extension", ".config.json", ".config (1).json",
                                  ".config (2).json"},
                      VariantCase{"trailing dot", "notes.", "notes (1).", "notes (2)."},
                      VariantCase{"spaces and umlauts",
                                  "Bericht \xC3\xBC"
                                  "ber M\xC3\xA4rz.txt",
                                  "Bericht \xC3\xBC"
                                  "ber M\xC3\xA4rz (1).txt",
                                  "Bericht \xC3\xBC"
                                  "ber M\xC3\xA4rz (2).txt"},
                      VariantCase{"invalid UTF-8 in the stem", "bad\xFFname.txt",
                                  "bad\xEF\xBF\xBDname (1).txt", "bad\xEF\xBF\xBDname (2).txt"},
                      VariantCase{"invalid UTF-8 in the extension", "a.t\xC3x",
                                  "a (1).t\xEF\xBF\xBDx", "a (2).t\xEF\xBF\xBDx"},
                      VariantCase{"truncated sequence at the end", "x\xE2\x82", "x\xEF\xBF\xBD (1)",
                                  "x\xEF\xBF\xBD (2)"}),
    [](const auto& info) { return case_name(info.param.name); });

TEST(Variants, LargeNumbersAreWrittenInFull) {
  NameParts parts = split_file_name("report.pdf");
  EXPECT_EQ(numbered_name(parts, 1000), "report (1000).pdf");
  EXPECT_EQ(numbered_name(parts, 2147483647), "report (2147483647).pdf");
}

// ---- the file name of a proposed destination ----

struct ComponentCase {
  std::string_view name;
  std::string_view path;
  std::optional<std::string_view> expected;
};

class LastComponent : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(LastComponent, OfTheProposedDestination) {
  auto got = last_component(GetParam().path);
  if (GetParam().expected) {
    ASSERT_TRUE(got) << GetParam().path;
    EXPECT_EQ(*got, *GetParam().expected);
  } else {
    EXPECT_FALSE(got) << "got " << *got;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LastComponent,
    ::testing::Values(ComponentCase{"absolute", "/home/u/Downloads/report.pdf", "report.pdf"},
                      ComponentCase{"bare name", "report.pdf", "report.pdf"},
                      ComponentCase{"trailing slash", "/tmp/dir/", "dir"},
                      ComponentCase{"trailing dot component", "/tmp/a.txt/.", "a.txt"},
                      ComponentCase{"root", "/", std::nullopt},
                      ComponentCase{"slashes only", "///", std::nullopt},
                      ComponentCase{"empty", "", std::nullopt},
                      ComponentCase{"ends in dot-dot", "/tmp/a/..", std::nullopt},
                      ComponentCase{"dot-dot alone", "..", std::nullopt},
                      ComponentCase{"dot alone", ".", std::nullopt},
                      ComponentCase{"dot-dot inside", "/tmp/../x.txt", "x.txt"}),
    [](const auto& info) { return case_name(info.param.name); });

TEST(SingleComponent, RefusesWhatCouldLeaveTheFolder) {
  EXPECT_TRUE(is_single_component("report.pdf"));
  EXPECT_TRUE(is_single_component(".profile"));
  EXPECT_TRUE(is_single_component("..."));
  EXPECT_FALSE(is_single_component(""));
  EXPECT_FALSE(is_single_component("."));
  EXPECT_FALSE(is_single_component(".."));
  EXPECT_FALSE(is_single_component("../x"));
  EXPECT_FALSE(is_single_component("/etc/passwd"));
  EXPECT_FALSE(is_single_component(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace vellumo::download
