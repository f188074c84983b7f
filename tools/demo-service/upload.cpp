/*
 * Reads a multipart/form-data body into its file parts and gives a short checksum of a file's
 * bytes. parse_upload checks the content type and takes the boundary from it with parameter. It
 * then walks the body one delimiter at a time, keeping a part only when its Content-Disposition
 * names both a field and a file. Matching ignores ASCII case through lower and iequals_prefix, and
 * trim strips spaces and tabs.
 */
#include "upload.h"

#include <cstdio>

namespace vellumo::demo {
namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool iequals_prefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != lower(prefix[i]))
      return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// The value of `name` among the ";"-separated parameters of a header value, unquoted.
std::optional<std::string> parameter(std::string_view header, std::string_view name) {
  // A name matches in full, ignoring case. A quoted value is read from the raw header after its
  // '=' and honours backslash escapes, so name="a;b" gives "a;b". A quote that is never closed
  // gives nothing.
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t semi = header.find(';', at);
    // A quoted value may hold ";": find its end first.
    std::string_view item =
        trim(header.substr(at, semi == std::string_view::npos ? header.npos : semi - at));
    auto eq = item.find('=');
    if (eq != std::string_view::npos && trim(item.substr(0, eq)).size() == name.size() &&
        iequals_prefix(trim(item.substr(0, eq)), name)) {
      std::size_t value_at = header.find('=', at) + 1;
      std::string_view rest = trim(header.substr(value_at));
      if (!rest.empty() && rest.front() == '"') {
        std::string out;
        for (std::size_t i = 1; i < rest.size(); ++i) {
          if (rest[i] == '\\' && i + 1 < rest.size()) {
            out += rest[++i];
          } else if (rest[i] == '"') {
            return out;
          } else {
            out += rest[i];
          }
        }
        return std::nullopt;
      }
      return std::string(trim(item.substr(eq + 1)));
    }
    if (semi == std::string_view::npos)
      break;
    at = semi + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<UploadPart>> parse_upload(std::string_view content_type,
                                                    std::string_view body) {
  if (!iequals_prefix(trim(content_type), "multipart/form-data"))
    return std::nullopt;
  auto boundary = parameter(content_type, "boundary");
  if (!boundary || boundary->empty())
    return std::nullopt;
  const std::string delimiter = "--" + *boundary;
  std::vector<UploadPart> parts;
  if (body.substr(0, delimiter.size()) != delimiter)
    return std::nullopt;
  // Each round starts just after a delimiter. "--" there ends the body, a CRLF starts a part, and
  // anything else is refused.
  std::size_t at = delimiter.size();
  while (true) {
    if (body.substr(at, 2) == "--")
      return parts;  // the closing delimiter
    if (body.substr(at, 2) != "\r\n")
      return std::nullopt;
    at += 2;
    const std::size_t headers_end = body.find("\r\n\r\n", at);
    if (headers_end == std::string_view::npos)
      return std::nullopt;
    std::string_view headers = body.substr(at, headers_end - at);
    const std::size_t data_at = headers_end + 4;
    // A part's data stops before the CRLF that precedes the next delimiter, so that CRLF is not
    // part of the file.
    const std::size_t next = body.find("\r\n" + delimiter, data_at);
    if (next == std::string_view::npos)
      return std::nullopt;
    std::optional<std::string> field;
    std::optional<std::string> filename;
    while (!headers.empty()) {
      auto eol = headers.find("\r\n");
      std::string_view line = headers.substr(0, eol);
      headers = eol == std::string_view::npos ? std::string_view{} : headers.substr(eol + 2);
      if (iequals_prefix(line, "content-disposition:")) {
        // 20 is the length of "content-disposition:".
        std::string_view value = line.substr(20);
        field = parameter(value, "name");
        filename = parameter(value, "filename");
      }
    }
    if (field && filename)
      parts.push_back({*field, *filename, std::string(body.substr(data_at, next - data_at))});
    // Steps past the CRLF and the delimiter to where the next round checks for "--" or a CRLF.
    at = next + 2 + delimiter.size();
  }
}

std::string upload_checksum(std::string_view data) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : data) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  // Sixteen hex digits and the terminating NUL.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
  return out;
}

}  // namespace vellumo::demo
