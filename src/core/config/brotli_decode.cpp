#include "core/config/brotli_decode.h"

#include <brotli/decode.h>

#include <memory>

namespace vellumo::config {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

// Output is requested in pieces of this size: the buffer grows with what the decoder actually
// produces, never with a length the stream might claim.
constexpr std::size_t kPiece = 16 * 1024;

}  // namespace

std::optional<std::vector<std::uint8_t>> decompress_brotli(std::span<const std::uint8_t> stored,
                                                           std::size_t max_size) {
  Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  const std::uint8_t* next_in = stored.data();
  std::size_t available_in = stored.size();
  for (;;) {
    // One byte beyond the ceiling is asked for, so that a stream ending exactly at the ceiling
    // succeeds and one going past it is seen. out.size() <= max_size holds here.
    const std::size_t left = max_size - out.size();
    const std::size_t room = left < kPiece ? left + 1 : kPiece;
    const std::size_t used = out.size();
    out.resize(used + room);
    std::uint8_t* next_out = out.data() + used;
    std::size_t available_out = room;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.resize(used + room - available_out);
    if (out.size() > max_size) {
      return std::nullopt;
    }
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) {
          return std::nullopt;  // bytes after the end of the stream: not what was stored
        }
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // all input given: the stream is truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
    return std::nullopt;
  }
}

}  // namespace vellumo::config
