/*
 * Checks build_generated_context, which turns configuration values into a GeneratedContext. The
 * context holds the product identity, package information, the built-in page folder, icon paths,
 * the asset table and the default window icon. The fixture builds the context from the default
 * values for each test. The free tests alter values from generated_config_values() to see how the
 * version text becomes the package's SemVer. The window icon is compared byte for byte with its
 * source file, read at test time from VELLUMO_WINDOW_ICON_PATH.
 */
#include "core/config/generated_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "test_files.h"

namespace vellumo::config {
namespace {

class BuiltContext : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<GeneratedContext> built = build_generated_context();
    ASSERT_TRUE(built.ok()) << built.error().message;
    // Moves the value out of the Result, only after ok() has been asserted.
    context_ = std::move(built).value();
  }
  GeneratedContext context_;
};

TEST_F(BuiltContext, Identity) {
  EXPECT_EQ(context_.product_name, "Vellumo");
  EXPECT_EQ(context_.version, "1.1.0");
  // Reverse-domain: at least two labels, no empty one.
  EXPECT_NE(context_.identifier.find('.'), std::string::npos) << context_.identifier;
  EXPECT_EQ(context_.identifier.find(".."), std::string::npos) << context_.identifier;
}

TEST_F(BuiltContext, PackageInformation) {
  const PackageInfo& package = context_.package;
  EXPECT_EQ(package.name, "Vellumo");
  EXPECT_EQ(package.version, (SemVer{1, 1, 0, "", ""}));
  EXPECT_EQ(package.authors, "");
  EXPECT_EQ(package.description, "");
  EXPECT_EQ(package.package_name, "vellumo-desktop");
}

TEST_F(BuiltContext, BuiltInPagesAndIcons) {
  EXPECT_EQ(context_.built_in_pages, "ui");
  EXPECT_EQ(context_.icons,
            (std::vector<std::string>{"build/icon.png", "build/icon.icns", "build/icon.ico"}));
}

TEST_F(BuiltContext, CarriesTheAssetTableAndIcon) {
  // Equal data pointers show that the context refers to the same table that asset_entries()
  // returns.
  EXPECT_EQ(context_.assets.data(), asset_entries().data());
  EXPECT_EQ(context_.assets.size(), asset_entries().size());
  EXPECT_TRUE(get_asset(context_.assets, "/error.html").has_value());
  EXPECT_EQ(context_.default_window_icon.rgba.data(), default_window_icon().rgba.data());
}

// A two-part version fails the whole build, and the message quotes the offending text.
TEST(BuildGeneratedContext, UnparseableVersionIsAnError) {
  ConfigValues values = generated_config_values();
  values.version = "1.1";
  const Result<GeneratedContext> built = build_generated_context(values);
  ASSERT_FALSE(built.ok());
  EXPECT_NE(built.error().message.find("'1.1'"), std::string::npos) << built.error().message;
}

// The pre-release part reaches package.version's fourth field, while context.version keeps the
// text as given.
TEST(BuildGeneratedContext, PreReleaseVersionReachesThePackage) {
  ConfigValues values = generated_config_values();
  values.version = "2.0.0-rc.1";
  const Result<GeneratedContext> built = build_generated_context(values);
  ASSERT_TRUE(built.ok()) << built.error().message;
  EXPECT_EQ(built->version, "2.0.0-rc.1");
  EXPECT_EQ(built->package.version, (SemVer{2, 0, 0, "rc.1", ""}));
}

TEST(DefaultWindowIcon, IsTheRaw64By64RgbaFile) {
  const WindowIcon icon = default_window_icon();
  EXPECT_EQ(icon.width, 64u);
  EXPECT_EQ(icon.height, 64u);
  // 16384 = 64 × 64 pixels × 4 bytes.
  ASSERT_EQ(icon.rgba.size(), 16384u);
  const auto source = testing::read_file(VELLUMO_WINDOW_ICON_PATH);
  ASSERT_TRUE(source.has_value()) << "cannot read " << VELLUMO_WINDOW_ICON_PATH;
  // The four-iterator form of std::equal also fails when the lengths differ, so a longer or
  // shorter file is caught.
  EXPECT_TRUE(std::equal(icon.rgba.begin(), icon.rgba.end(), source->begin(), source->end()));
}

// Reads pixels of the current artwork (a blue rounded square with a white "V") to pin the layout
// the shell relies on: RGBA byte order, rows from the top, straight alpha.
TEST(DefaultWindowIcon, PixelLayout) {
  const WindowIcon icon = default_window_icon();
  // Guards the indexing in pixel() below: the buffer must hold exactly width × height × 4 bytes.
  ASSERT_EQ(icon.rgba.size(), std::size_t{icon.width} * icon.height * 4);
  using Pixel = std::array<std::uint8_t, 4>;
  auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    // Rows run from the top and are stored row after row. For example, pixel (10, 50) starts at
    // (50 × 64 + 10) × 4 = 12840.
    const std::size_t at = (std::size_t{y} * icon.width + x) * 4;
    return Pixel{icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
  };
  EXPECT_EQ(pixel(10, 50), (Pixel{0x25, 0x4d, 0xe4, 0xff})) << "blue, in RGBA order";
  EXPECT_EQ(pixel(32, 45), (Pixel{0xff, 0xff, 0xff, 0xff})) << "the V's point is near the bottom";
  // Only the blue channel is checked at this point.
  EXPECT_EQ(pixel(32, 18)[2], 0xe4) << "above the point, between the arms, is blue";
  for (const auto& [x, y] : {std::pair{0u, 0u}, {63u, 0u}, {0u, 63u}, {63u, 63u}}) {
    EXPECT_EQ(pixel(x, y)[3], 0) << "corner " << x << "," << y << " is transparent";
  }
  // A half-covered edge pixel keeps the full colour: alpha is not multiplied in.
  const Pixel edge = pixel(1, 32);
  EXPECT_GT(edge[3], 0);
  EXPECT_LT(edge[3], 0xff);
  // Zeroing alpha on both sides compares just the colour channels with the blue at pixel (10, 50).
  EXPECT_EQ((Pixel{edge[0], edge[1], edge[2], 0}), (Pixel{0x25, 0x4d, 0xe4, 0}));
}

}  // namespace
}  // namespace vellumo::config
