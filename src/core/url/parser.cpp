// The basic URL parser, state by state as the URL Standard words it, over UTF-8 bytes. Every byte
// the states single out is ASCII, and every encode set contains all bytes >= 0x80, so reading bytes
// instead of code points changes no outcome. The pointer only moves back by the length of a buffer
// it has just read, once per buffer, so the parse stays linear in the input.

#include <optional>
#include <string>

#include "core/url/host.h"
#include "core/url/percent_encode.h"
#include "core/url/url.h"
#include "core/url/utf8.h"

namespace vellumo::url {
namespace {

// One state per step of the Standard's parser. Each loop turn handles one byte, or end of input,
// in the current state. A state that wants the next state to see the same byte sets that state and
// steps p back one, because the loop's ++p follows.
enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

// Returned by at() for any position outside the input. Bytes are read as 0..255, so no byte can
// equal it.
constexpr int kEof = -1;

bool is_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
// Only A to Z change. Every other value comes back as it was.
char to_lower(int c) {
  return static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") {
    return 80;
  }
  if (scheme == "https" || scheme == "wss") {
    return 443;
  }
  if (scheme == "ftp") {
    return 21;
  }
  return std::nullopt;
}

// Accepts "C:" and the legacy "C|". The normalized form below accepts only "C:".
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// True for "C:", "C:/x", "c|\x" and "C:?q", but false for "C:x", where the third byte continues
// the segment.
bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

// ASCII case-insensitive comparison, so "%2E" and "%2e" match alike.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (to_lower(static_cast<unsigned char>(a[i])) != to_lower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool is_single_dot(std::string_view s) {
  return s == "." || iequals(s, "%2e");
}

// The path buffer holds bytes already encoded with the path set, which leaves '%' alone, so
// "%2E%2e" reaches this test as typed.
bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// The input as the parser reads it: well-formed UTF-8, without leading or trailing C0 controls and
// spaces, without tabs and newlines anywhere. `storage` is used only when bytes had to change.
std::string_view preprocess(std::string_view input, std::string& storage) {
  // Replacement runs first, so the trimming and filtering below work on well-formed UTF-8.
  if (!is_valid_utf8(input)) {
    storage = replace_invalid_utf8(input);
    input = storage;
  }
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
    input.remove_prefix(1);
  }
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
    input.remove_suffix(1);
  }
  // Nothing left to remove, so the view is returned without a copy.
  if (input.find_first_of("\t\n\r") == std::string_view::npos) {
    return input;
  }
  std::string cleaned;
  cleaned.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') {
      cleaned += c;
    }
  }
  storage = std::move(cleaned);
  return storage;
}

}  // namespace

// Writes the fields of a Url under construction; the only code that may.
class UrlBuilder {
 public:
  static Result<Url, ParseError> parse(std::string_view raw, const Url* base);

 private:
  static void shorten_path(Url& url) {
    auto& path = url.segments_;
    if (url.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
      return;
    }
    if (!path.empty()) {
      path.pop_back();
    }
  }
};

// `buffer` collects whatever the current state is reading: scheme, userinfo, host, port, path
// segment or query. The three flags track '@', '[' and ':' inside the authority. Position n reads
// as kEof and is handled once by the current state, so every state must cope with end of input.
Result<Url, ParseError> UrlBuilder::parse(std::string_view raw, const Url* base) {
  std::string storage;
  const std::string_view input = preprocess(raw, storage);
  const auto n = static_cast<std::ptrdiff_t>(input.size());

  Url url;
  bool special = false;
  State state = State::kSchemeStart;
  std::string buffer;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  std::ptrdiff_t p = 0;

  // The -1 left by a restart is also out of range and reads as kEof.
  auto at = [&](std::ptrdiff_t i) -> int {
    return (i >= 0 && i < n) ? static_cast<unsigned char>(input[static_cast<size_t>(i)]) : kEof;
  };
  auto remaining_starts_with = [&](char ch) { return at(p + 1) == ch; };
  // The unread input from the current byte on, for the drive-letter checks in the file states.
  auto rest_from_pointer = [&] { return input.substr(static_cast<size_t>(p)); };

  for (;;) {
    const int c = at(p);
    switch (state) {
      case State::kSchemeStart:
        if (is_alpha(c)) {
          buffer += to_lower(c);
          state = State::kScheme;
        } else {
          state = State::kNoScheme;
          --p;
        }
        break;

      case State::kScheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += to_lower(c);
        } else if (c == ':') {
          // The first ':' ends the scheme. `special` then decides, for the rest of the parse,
          // whether '\' separates and whether a host is required.
          url.scheme_ = std::move(buffer);
          buffer.clear();
          special = is_special_scheme(url.scheme_);
          if (url.scheme_ == "file") {
            state = State::kFile;
          } else if (special && base != nullptr && base->scheme_ == url.scheme_) {
            state = State::kSpecialRelativeOrAuthority;
          } else if (special) {
            state = State::kSpecialAuthoritySlashes;
          } else if (remaining_starts_with('/')) {
            state = State::kPathOrAuthority;
            ++p;
          } else {
            url.opaque_path_.emplace();
            state = State::kOpaquePath;
          }
        } else {
          // Any other byte, or end of input, means there was no scheme: "ab/c" and "abc" are
          // reread from the start as relative input. p = -1 becomes 0 after the loop's ++p.
          buffer.clear();
          state = State::kNoScheme;
          p = -1;  // start over from the first byte
        }
        break;

      case State::kNoScheme:
        if (base == nullptr) {
          return fail(ParseError::kRelativeWithoutBase);
        }
        // Against a base with an opaque path only a fragment resolves: "#x" against "mailto:a"
        // gives "mailto:a#x", and the '#' is consumed here.
        if (base->has_opaque_path() && c != '#') {
          return fail(ParseError::kOpaqueBase);
        }
        if (base->has_opaque_path()) {
          url.scheme_ = base->scheme_;
          special = is_special_scheme(url.scheme_);
          url.opaque_path_ = base->opaque_path_;
          url.query_ = base->query_;
          url.fragment_.emplace();
          state = State::kFragment;
        } else if (base->scheme_ != "file") {
          state = State::kRelative;
          --p;
        } else {
          state = State::kFile;
          --p;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        // Two slashes lead to a new authority. Anything else is reread as a relative reference.
        if (c == '/' && remaining_starts_with('/')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::kRelative;
          --p;
        }
        break;

      case State::kPathOrAuthority:
        if (c == '/') {
          state = State::kAuthority;
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kRelative:
        url.scheme_ = base->scheme_;
        special = is_special_scheme(url.scheme_);
        if (c == '/' || (special && c == '\\')) {
          state = State::kRelativeSlash;
        } else {
          url.username_ = base->username_;
          url.password_ = base->password_;
          url.host_ = base->host_;
          url.port_ = base->port_;
          url.segments_ = base->segments_;
          url.query_ = base->query_;
          if (c == '?') {
            url.query_.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment_.emplace();
            state = State::kFragment;
          } else if (c != kEof) {
            url.query_.reset();
            shorten_path(url);
            state = State::kPath;
            --p;
          }
        }
        break;

      case State::kRelativeSlash:
        // A second slash means "//h/p" replaces the base authority. A single slash keeps the base
        // authority and replaces only the path.
        if (special && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::kAuthority;
        } else {
          url.username_ = base->username_;
          url.password_ = base->password_;
          url.host_ = base->host_;
          url.port_ = base->port_;
          state = State::kPath;
          --p;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        // Both branches go to the ignore-slashes state. The first consumes "//"; the second
        // rereads the byte, so "http:h" and "http:/h" also find host "h".
        if (c == '/' && remaining_starts_with('/')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::kSpecialAuthorityIgnoreSlashes;
          --p;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          --p;
        }
        break;

      case State::kAuthority:
        // The authority is read to its end before the host is parsed, because only the last '@'
        // separates userinfo from host.
        if (c == '@') {
          if (at_sign_seen) {
            buffer.insert(0, "%40");
          }
          at_sign_seen = true;
          // The "%40" just put in front is already encoded and passes through unchanged.
          for (size_t i = 0; i < buffer.size(); ++i) {
            const char ch = buffer[i];
            // Only the first ':' splits username from password. Later ones are encoded into the
            // password.
            if (ch == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_percent_encoded(password_token_seen ? url.password_ : url.username_,
                                   std::string_view(&buffer[i], 1), EncodeSet::kUserinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (at_sign_seen && buffer.empty()) {
            return fail(ParseError::kEmptyHost);
          }
          // Rewinds to the first host byte. With "u@host/" and p on '/', p moves back 4 + 1 onto
          // '@', and the loop's ++p lands on 'h'.
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::kHost;
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::kHost:
        // A ':' inside "[...]" belongs to the IPv6 literal, not to a port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) {
            return fail(ParseError::kEmptyHost);
          }
          // The second argument is true for non-special schemes.
          auto host = parse_host(buffer, !special);
          if (!host) {
            return fail(host.error());
          }
          url.host_ = std::move(host).value();
          buffer.clear();
          state = State::kPort;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          // The terminator is left for the path-start state to read.
          --p;
          if (special && buffer.empty()) {
            return fail(ParseError::kEmptyHost);
          }
          auto host = parse_host(buffer, !special);
          if (!host) {
            return fail(host.error());
          }
          url.host_ = std::move(host).value();
          buffer.clear();
          state = State::kPathStart;
        } else {
          if (c == '[') {
            inside_brackets = true;
          } else if (c == ']') {
            inside_brackets = false;
          }
          buffer += static_cast<char>(c);
        }
        break;

      case State::kPort:
        // Digits accumulate with the range checked after each one. Leading zeros pass ("h:0080" is
        // 80), and "h:65536" fails at its last digit, long before the 32-bit sum could overflow.
        if (is_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\')) {
          if (!buffer.empty()) {
            uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + static_cast<uint32_t>(d - '0');
              if (port > 65535) {
                return fail(ParseError::kPortOutOfRange);
              }
            }
            if (default_port(url.scheme_) == port) {
              url.port_.reset();
            } else {
              url.port_ = static_cast<uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::kPathStart;
          --p;
        } else {
          // Any other byte, as in "h:8a", ends the parse.
          return fail(ParseError::kInvalidPort);
        }
        break;

      case State::kFile:
        url.scheme_ = "file";
        special = true;
        // Every file URL gets at least the empty host.
        url.host_.emplace();
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else if (base != nullptr && base->scheme_ == "file") {
          url.host_ = base->host_;
          url.segments_ = base->segments_;
          url.query_ = base->query_;
          if (c == '?') {
            url.query_.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment_.emplace();
            state = State::kFragment;
          } else if (c != kEof) {
            url.query_.reset();
            if (!starts_with_windows_drive_letter(rest_from_pointer())) {
              shorten_path(url);
            } else {
              url.segments_.clear();
            }
            state = State::kPath;
            --p;
          }
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
        } else {
          if (base != nullptr && base->scheme_ == "file") {
            url.host_ = base->host_;
            if (!starts_with_windows_drive_letter(rest_from_pointer()) &&
                !base->segments_.empty() &&
                is_normalized_windows_drive_letter(base->segments_.front())) {
              url.segments_.push_back(base->segments_.front());
            }
          }
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_windows_drive_letter(buffer)) {
            // The drive letter quirk: the buffer becomes the first path segment.
            state = State::kPath;
          } else if (buffer.empty()) {
            url.host_.emplace();
            state = State::kPathStart;
          } else {
            auto host = parse_host(buffer, false);
            if (!host) {
              return fail(host.error());
            }
            if (host->kind == HostKind::kDomain && host->name == "localhost") {
              host = Host{};
            }
            url.host_ = std::move(host).value();
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::kPathStart:
        // For special schemes a leading '/' or '\' is consumed, and any other byte is reread as
        // the first path byte.
        if (special) {
          state = State::kPath;
          if (c != '/' && c != '\\') {
            --p;
          }
        } else if (c == '?') {
          url.query_.emplace();
          state = State::kQuery;
        } else if (c == '#') {
          url.fragment_.emplace();
          state = State::kFragment;
        } else if (c != kEof) {
          // A non-special path keeps its leading '/' consumed the same way; at end of input the
          // path stays empty.
          state = State::kPath;
          if (c != '/') {
            --p;
          }
        }
        break;

      case State::kPath: {
        // A backslash separates segments only in special URLs; elsewhere it is encoded like any
        // path byte.
        const bool slash = c == '/' || (special && c == '\\');
        if (c == kEof || slash || c == '?' || c == '#') {
          // ".." removes the previous segment. At the end of the path it also leaves an empty
          // segment so the result ends in '/': "/a/b/.." gives "/a/".
          if (is_double_dot(buffer)) {
            shorten_path(url);
            if (!slash) {
              url.segments_.emplace_back();
            }
          } else if (is_single_dot(buffer)) {
            // "." adds nothing before a slash, and a trailing empty segment at the end: "/a/./b"
            // gives "/a/b", and "/a/." gives "/a/".
            if (!slash) {
              url.segments_.emplace_back();
            }
          } else {
            // Only the first segment of a file path is normalised, from "C|" to "C:".
            if (url.scheme_ == "file" && url.segments_.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            url.segments_.push_back(std::move(buffer));
          }
          buffer.clear();
          if (c == '?') {
            url.query_.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment_.emplace();
            state = State::kFragment;
          }
        } else {
          const char ch = static_cast<char>(c);
          // Bytes are encoded as they are read, so the dot tests above see the encoded segment.
          append_percent_encoded(buffer, std::string_view(&ch, 1), EncodeSet::kPath);
        }
        break;
      }

      case State::kOpaquePath:
        if (c == '?') {
          url.query_.emplace();
          state = State::kQuery;
        } else if (c == '#') {
          url.fragment_.emplace();
          state = State::kFragment;
        } else if (c == ' ') {
          // A space right before '?' or '#' is encoded so that dropping the query or fragment
          // later cannot leave a trailing space that a reparse would strip.
          if (remaining_starts_with('?') || remaining_starts_with('#')) {
            *url.opaque_path_ += "%20";
          } else {
            *url.opaque_path_ += ' ';
          }
        } else if (c != kEof) {
          const char ch = static_cast<char>(c);
          append_percent_encoded(*url.opaque_path_, std::string_view(&ch, 1),
                                 EncodeSet::kC0Control);
        }
        break;

      case State::kQuery:
        if (c == '#' || c == kEof) {
          // The query is encoded in one piece at '#' or end of input. Special schemes also encode
          // "'".
          append_percent_encoded(*url.query_, buffer,
                                 special ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
          buffer.clear();
          if (c == '#') {
            url.fragment_.emplace();
            state = State::kFragment;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::kFragment:
        // Every remaining byte, including any further '#', goes into the fragment.
        if (c != kEof) {
          const char ch = static_cast<char>(c);
          append_percent_encoded(*url.fragment_, std::string_view(&ch, 1), EncodeSet::kFragment);
        }
        break;
    }
    // The end position is handled once, then the loop stops, unless the state stepped p back, as
    // the authority and host states do at end of input.
    if (p >= n) {
      break;
    }
    ++p;
  }
  return url;
}

Result<Url, ParseError> parse(std::string_view input, const Url* base) {
  return UrlBuilder::parse(input, base);
}

Result<Url, ParseError> join(const Url& base, std::string_view relative) {
  // The result copies what it takes from `base` into its own fields.
  return UrlBuilder::parse(relative, &base);
}

}  // namespace vellumo::url
