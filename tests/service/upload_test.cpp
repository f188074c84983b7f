// The upload form's body as the demo service reads it: the end-to-end upload test compares the
// files it chose with what this parser finds, so a parser that loses or adds a byte would hide a
// broken upload.

#include "upload.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vellumo::demo {
namespace {

// Content type whose boundary parameter the bodies below use; each delimiter line in a body is two
// dashes plus this boundary, which itself begins with four dashes.
const std::string kType = "multipart/form-data; boundary=----WebKitFormBoundaryX1";

std::string part(const std::string& disposition, const std::string& data) {
  // The closing CRLF belongs to the next delimiter, not to the file, so `data` must come back
  // without it; for example, part("name=\"n\"", "x") carries exactly one data byte, x.
  return "------WebKitFormBoundaryX1\r\nContent-Disposition: form-data; " + disposition +
         "\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n";
}

// The closing delimiter is the delimiter with two extra dashes; a body without it counts as cut
// off.
const std::string kEnd = "------WebKitFormBoundaryX1--\r\n";

struct Case {
  const char* name;
  std::string type;
  std::string body;
  // std::nullopt means parse_upload must return no value at all, while an empty vector would mean
  // a valid body with no files.
  std::optional<std::vector<std::pair<std::string, std::string>>> files;  // field, data
};

// Gives gtest the case name to print instead of a dump of the whole body.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class UploadParseTest : public ::testing::TestWithParam<Case> {};

TEST_P(UploadParseTest, FindsEveryFileByteForByte) {
  const Case& c = GetParam();
  auto parts = parse_upload(c.type, c.body);
  // Both must agree on whether a parse happened before the parts are compared, so a rejected body
  // never reaches the dereference below.
  ASSERT_EQ(parts.has_value(), c.files.has_value());
  if (!parts)
    return;
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& p : *parts)
    got.emplace_back(p.field, p.data);
  EXPECT_EQ(got, *c.files);
}

// The explicit length of 31 keeps the leading NUL and everything after it. It also embeds CRLF, a
// bare "--" line and the boundary line short of its last character, so a parser that splits on a
// partial match loses or adds bytes here.
const std::string kBinary("\0\r\n--\r\n----WebKitFormBoundaryX\xff", 31);

// Cases in order: binary and multibyte data kept byte for byte; an empty filename still yields a
// file while a field without a filename is dropped; a type without a boundary parameter; a body
// missing kEnd.
INSTANTIATE_TEST_SUITE_P(
    Bodies, UploadParseTest,
    ::testing::Values(
        Case{"TwoFilesWithLineBreaksAndDashesInside",
             kType,
             part("name=\"erste\"; filename=\"a.bin\"", kBinary) +
                 part("name=\"zweite\"; filename=\"b.txt\"", "M\xC3\xA4rz\r\n") + kEnd,
             {{{"erste", kBinary}, {"zweite", "M\xC3\xA4rz\r\n"}}}},
        Case{"AnEmptyFileAndAPlainFieldLeftOut",
             kType,
             part("name=\"erste\"; filename=\"\"", "") + part("name=\"note\"", "text") + kEnd,
             {{{"erste", ""}}}},
        Case{"NoBoundaryIsNoUpload", "multipart/form-data",
             part("name=\"a\"; filename=\"a\"", "x") + kEnd, std::nullopt},
        Case{"ACutBodyIsNoUpload", kType, part("name=\"a\"; filename=\"a\"", "x"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UploadChecksum, ChangesWithAnyByte) {
  // Pins the value for empty input, so any change to how the checksum starts shows here.
  EXPECT_EQ(upload_checksum(""), "cbf29ce484222325");
  // Dropping only the leading NUL must change the result.
  EXPECT_NE(upload_checksum(kBinary), upload_checksum(kBinary.substr(1)));
}

}  // namespace
}  // namespace vellumo::demo
