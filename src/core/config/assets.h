#pragma once
// The built-in asset table: the front-end files, brotli-compressed when the program was built.
// Everything here reads constants and allocates only its results; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumo::config {

// One built-in asset. `key` is the path below the front-end directory with a leading "/"
// ("/error.html"); `stored` is the compressed stream.
struct AssetEntry {
  std::string_view key;
  std::span<const std::uint8_t> stored;
};

// Every asset in table order (sorted by key). The table is written by the build.
std::span<const AssetEntry> asset_entries();

// The decompressed bytes of the asset whose key equals `key` exactly, in a new buffer on every
// call. A missing key and a stream that does not decompress both give nothing.
std::optional<std::vector<std::uint8_t>> get_asset(std::span<const AssetEntry> table,
                                                   std::string_view key);
std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key);

// Content-security hashes of a page: the global ones, then the page's own. The program configures
// neither, so the answer is always empty; the shell still asks, per page, so that a hash added to
// the tables reaches the page without another change.
std::vector<std::string> asset_csp_hashes(std::string_view key);

// The Content-Security-Policy header a page is served with, from its hashes: scripts from the page
// itself and those matching a hash. Nothing when there are none, which leaves the page's own policy
// (the offline page carries one in its document) the only one.
std::optional<std::string> asset_csp_header(std::span<const std::string> hashes);

// Called once by the shell when the application starts. The table needs no preparation.
void setup_assets();

}  // namespace vellumo::config
