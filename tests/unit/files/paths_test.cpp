/*
 * Checks join against a table of folder and part pairs: exactly one separator ends up between
 * them, whatever separators either side brings, and nothing else is normalised. A relative folder
 * stays relative, .. is kept as written, and an empty folder or part gives the other side alone.
 * Each instance is named after its case.
 */
#include "core/files/paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vellumo::files {
namespace {

struct JoinCase {
  const char* name;
  const char* folder;
  const char* part;
  const char* joined;
  friend void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }
};

class JoinTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinTest, OneSeparatorBetween) {
  EXPECT_EQ(join(GetParam().folder, GetParam().part), GetParam().joined);
}

// In FolderEndsInSeparators, "/home/u//" joined with "a" gives "/home/u/a", so every trailing
// separator is dropped, not only one.
INSTANTIATE_TEST_SUITE_P(
    Parts, JoinTest,
    ::testing::Values(
        JoinCase{"Plain", "/home/u", "Downloads", "/home/u/Downloads"},
        JoinCase{"FolderEndsInSeparator", "/home/u/", "Downloads", "/home/u/Downloads"},
        JoinCase{"FolderEndsInSeparators", "/home/u//", "a", "/home/u/a"},
        JoinCase{"PartStartsWithSeparator", "/home/u", "/a", "/home/u/a"},
        JoinCase{"Root", "/", "a", "/a"},
        JoinCase{"PartWithFolders", "/home/u", ".local/share", "/home/u/.local/share"},
        JoinCase{"RelativeFolderStaysRelative", "home", "a", "home/a"},
        JoinCase{"DotsAreNotResolved", "/home/u", "../a", "/home/u/../a"},
        JoinCase{"EmptyFolder", "", "a", "a"}, JoinCase{"EmptyPart", "/home/u", "", "/home/u"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumo::files
