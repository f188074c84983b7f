#pragma once
// Brotli decoding of stored assets. Pure; any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vellumo::config {

// Ceiling on what one stored stream may expand to. The built-in assets are a few kilobytes; a
// stream that claims more is broken, and stopping it early keeps a bad table from exhausting
// memory.
inline constexpr std::size_t kMaxDecodedSize = std::size_t{16} << 20;

// The decoded bytes of one complete brotli stream. Gives nothing for a malformed or truncated
// stream, for bytes after the end of the stream, and for output beyond `max_size`. Output grows as
// the decoder produces it; nothing in the stream is trusted to say how large it will be.
std::optional<std::vector<std::uint8_t>> decompress_brotli(std::span<const std::uint8_t> stored,
                                                           std::size_t max_size = kMaxDecodedSize);

}  // namespace vellumo::config
