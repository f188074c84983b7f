// The asset scheme of the GTK shell, observed from a real web view on a private display.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "harness/session.h"

namespace vellumo::e2e {
namespace {

using namespace std::chrono_literals;

// A missing or unreadable file gives an empty string rather than an error.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// status stays -1 when the probe never started or did not exit.
struct Probed {
  int status = -1;
  std::string body;
  std::string meta;
};

// Uses EXPECT rather than ASSERT because it returns a value; on a failed start or launch it
// returns the defaults. The 40 s wait is twice the probe's own 20 s limit, so the probe's code 3
// arrives first.
Probed probe(const std::string& key, const std::string& name) {
  SessionOptions options;
  options.name = name;
  auto session = Session::start(options);
  EXPECT_TRUE(session) << (session ? "" : session.error().message);
  if (!session)
    return {};
  auto out = (*session)->root() / "body";
  auto launched = (*session)->launch("asset_probe", {VELLUMO_ASSET_PROBE, key, out.string()});
  EXPECT_TRUE(launched);
  if (!launched)
    return {};
  auto exit = (*launched)->wait_exit(40s);
  EXPECT_TRUE(exit) << "the probe did not end in time";
  Probed r;
  if (exit)
    r.status = exit->code;
  r.body = read_file(out);
  r.meta = read_file(out.string() + ".meta");
  return r;
}

TEST(AssetScheme, ServesTheOfflinePageByteForByteAsHtmlWithoutPolicyHeader) {
  Probed r = probe("/error.html", "AssetScheme.ServesTheOfflinePage");
  ASSERT_EQ(r.status, 0) << r.meta;
  EXPECT_EQ(r.body, read_file(VELLUMO_ERROR_HTML));
  // The expected size of the offline page, pinned alongside the comparison with the file on disk.
  EXPECT_EQ(r.body.size(), 1103u);
  EXPECT_NE(r.meta.find("status 200\n"), std::string::npos) << r.meta;
  EXPECT_NE(r.meta.find("mime text/html\n"), std::string::npos) << r.meta;
  // The search text leaves out the first letter so that both spellings of the header name match.
  EXPECT_EQ(r.meta.find("ontent-Security-Policy"), std::string::npos) << r.meta;
}

TEST(AssetScheme, APathThatNamesNoAssetFindsNothing) {
  Probed r = probe("/missing.html", "AssetScheme.APathThatNamesNoAssetFindsNothing");
  ASSERT_EQ(r.status, 0) << r.meta;
  // An empty body reaches the page as a single NUL byte (seen with WebKitGTK 2.50).
  EXPECT_LE(r.body.size(), 1u) << r.body;
  // The missing key still counts as a finished load, with exit 0, and the error shows only in the
  // status.
  EXPECT_NE(r.meta.find("status 404\n"), std::string::npos) << r.meta;
}

}  // namespace
}  // namespace vellumo::e2e
