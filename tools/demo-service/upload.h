#pragma once
// The upload form's body as the service reads it: multipart/form-data (RFC 7578), parts with a
// file name only. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumo::demo {

struct UploadPart {
  std::string field;     // the form field's name
  std::string filename;  // as the client sent it
  std::string data;      // the file's bytes, exactly
};

// The file parts of `body`, sent with Content-Type `content_type`; nothing when the type names no
// boundary or the body does not end with the closing boundary. Parts without a file name (plain
// fields) are left out.
std::optional<std::vector<UploadPart>> parse_upload(std::string_view content_type,
                                                    std::string_view body);

// FNV-1a, 64 bits, as 16 lower-case hex digits: enough to tell a changed byte, not a secret.
std::string upload_checksum(std::string_view data);

}  // namespace vellumo::demo
