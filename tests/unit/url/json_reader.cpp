/*
 * Parses JSON text into JsonValue trees for the URL tests. parse_json runs a recursive-descent
 * Reader: value dispatches on the first non-space character to object, array, string, the three
 * literals, or number, and containers call value again with depth plus one. Every helper shares
 * one cursor, i_, and moves it past what it accepted, so errors can report the byte offset where
 * parsing stopped. read_json_file loads a whole file and hands it to parse_json.
 */
#include "json_reader.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace vellumo::testing {
namespace {

// Encodes a code point as UTF-8 in one to four bytes. For example, U+00FC is below 0x800, giving
// 0xC0|(0xFC>>6) = 0xC3 and then 0x80|(0xFC&0x3F) = 0xBC. The string escapes never pass a value
// above 0x10FFFF.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Holds only a view of the text, so the text must outlive the Reader.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  // Accepts exactly one value plus surrounding whitespace. For "1 2", the value 1 parses, the
  // cursor stops at byte 2, and the result is "trailing characters at byte 2".
  Result<JsonValue> document() {
    auto value = this->value(0);
    if (!value) {
      return value;
    }
    skip_space();
    if (i_ != s_.size()) {
      return error("trailing characters");
    }
    return value;
  }

 private:
  // Deep enough for any test file, shallow enough that hostile nesting cannot exhaust the stack.
  static constexpr int kMaxDepth = 64;

  Unexpected<Error> error(std::string_view what) const {
    // Every message carries the cursor at the moment of failure.
    return fail("JSON: " + std::string(what) + " at byte " + std::to_string(i_));
  }

  // Only the four JSON whitespace bytes are skipped.
  void skip_space() {
    while (i_ < s_.size() &&
           (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) {
      ++i_;
    }
  }

  bool consume(std::string_view word) {
    // substr clamps at the end of the text, so a word longer than what remains simply fails to
    // match.
    if (s_.substr(i_, word.size()) == word) {
      i_ += word.size();
      return true;
    }
    return false;
  }

  // The root is at depth 0, so any value more than 64 containers deep is refused before it is
  // read.
  Result<JsonValue> value(int depth) {
    if (depth > kMaxDepth) {
      return error("nesting too deep");
    }
    skip_space();
    if (i_ >= s_.size()) {
      return error("unexpected end");
    }
    const char c = s_[i_];
    if (c == '{') {
      return object(depth);
    }
    if (c == '[') {
      return array(depth);
    }
    if (c == '"') {
      auto s = string();
      if (!s) {
        return fail(s.error());
      }
      return JsonValue{std::move(s).value()};
    }
    // The literals are matched as prefixes. In "truex", "true" is taken and the parse then fails
    // on the "x" as trailing or unexpected text.
    if (consume("true")) {
      return JsonValue{true};
    }
    if (consume("false")) {
      return JsonValue{false};
    }
    if (consume("null")) {
      return JsonValue{nullptr};
    }
    // Anything else must be a number, and otherwise it is reported as an invalid value.
    return number();
  }

  // Collects the run of sign, digit, dot and exponent bytes, then requires std::from_chars to take
  // all of it as a double. On failure the cursor returns to the start, so a lone "-" or an unknown
  // word reports the offset where the value began.
  Result<JsonValue> number() {
    const size_t start = i_;
    while (i_ < s_.size() &&
           std::string_view("+-0123456789.eE").find(s_[i_]) != std::string_view::npos) {
      ++i_;
    }
    double d = 0;
    const auto [ptr, ec] = std::from_chars(s_.data() + start, s_.data() + i_, d);
    if (start == i_ || ec != std::errc() || ptr != s_.data() + i_) {
      i_ = start;
      return error("invalid value");
    }
    return JsonValue{d};
  }

  // Reads exactly four hex digits and advances only on success.
  Result<uint32_t> hex4() {
    if (i_ + 4 > s_.size()) {
      return error("short \\u escape");
    }
    uint32_t v = 0;
    const auto [ptr, ec] = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, v, 16);
    if (ec != std::errc() || ptr != s_.data() + i_ + 4) {
      return error("bad \\u escape");
    }
    i_ += 4;
    return v;
  }

  // Called with the cursor on the opening quote. It returns the decoded text and leaves the cursor
  // just after the closing quote.
  Result<std::string> string() {
    ++i_;  // opening quote
    std::string out;
    while (true) {
      if (i_ >= s_.size()) {
        return error("unterminated string");
      }
      // Copy the run up to the next quote or escape in one go.
      const size_t stop = s_.find_first_of("\"\\", i_);
      if (stop == std::string_view::npos) {
        return error("unterminated string");
      }
      out.append(s_.substr(i_, stop - i_));
      i_ = stop;
      // stop was found by find_first_of, so c is either the closing quote or a backslash.
      const char c = s_[i_++];
      if (c == '"') {
        return out;
      }
      if (i_ >= s_.size()) {
        return error("unterminated escape");
      }
      const char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          auto unit = hex4();
          if (!unit) {
            return fail(unit.error());
          }
          uint32_t cp = *unit;
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
            const size_t save = i_;
            i_ += 2;
            auto low = hex4();
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
            } else {
              i_ = save;  // the next escape stands on its own
            }
          }
          // A surrogate left unpaired becomes U+FFFD rather than an invalid UTF-8 sequence.
          if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
          }
          append_utf8(out, cp);
          break;
        }
        default:
          return error("unknown escape");
      }
    }
  }

  // Called on '['. An empty array is accepted, but a trailing comma is not: in "[1,]", value meets
  // ']' and reports an invalid value.
  Result<JsonValue> array(int depth) {
    ++i_;
    JsonArray items;
    skip_space();
    if (consume("]")) {
      return JsonValue{std::move(items)};
    }
    while (true) {
      auto item = value(depth + 1);
      if (!item) {
        return item;
      }
      items.push_back(std::move(item).value());
      skip_space();
      if (consume("]")) {
        return JsonValue{std::move(items)};
      }
      if (!consume(",")) {
        return error("expected ',' or ']'");
      }
    }
  }

  // Called on '{'. For a repeated member name, insert_or_assign keeps the last value.
  Result<JsonValue> object(int depth) {
    ++i_;
    JsonObject members;
    skip_space();
    if (consume("}")) {
      return JsonValue{std::move(members)};
    }
    while (true) {
      skip_space();
      // Member names must be strings; a bare word or a trailing comma before '}' fails here.
      if (i_ >= s_.size() || s_[i_] != '"') {
        return error("expected a member name");
      }
      auto key = string();
      if (!key) {
        return fail(key.error());
      }
      skip_space();
      if (!consume(":")) {
        return error("expected ':'");
      }
      auto item = value(depth + 1);
      if (!item) {
        return item;
      }
      members.insert_or_assign(std::move(key).value(), std::move(item).value());
      skip_space();
      // g++ 12 at -O1 and -O2 (not -O3) inlines this into value() and then warns that the string,
      // vector and bool alternatives of the returned temporary "may be used uninitialized" when it
      // is moved and destroyed. Only the active alternative, the object, is ever touched there, and
      // memcheck finds no uninitialised read in this reader when the URL tests are built that way.
      // Silenced for this one statement only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
      if (consume("}")) {
        return JsonValue{std::move(members)};
      }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
      if (!consume(",")) {
        return error("expected ',' or '}'");
      }
    }
  }

  // Not owned: the text parse_json receives must stay alive while Reader runs.
  std::string_view s_;
  // The shared cursor: the offset of the next unread byte.
  size_t i_ = 0;
};

}  // namespace

// Returns null both for a value that is not an object and for a missing key, so callers can chain
// lookups without a separate type check.
const JsonValue* JsonValue::member(std::string_view key) const {
  const auto* o = object();
  if (o == nullptr) {
    return nullptr;
  }
  const auto it = o->find(key);
  return it == o->end() ? nullptr : &it->second;
}

Result<JsonValue> parse_json(std::string_view text) {
  // The Reader is a temporary that lives only while the text is parsed.
  return Reader(text).document();
}

Result<JsonValue> read_json_file(const std::string& path) {
  // Binary mode keeps the file's bytes unchanged for the parser.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return fail("cannot open " + path);
  }
  std::ostringstream text;
  // Reads the whole file into memory before parsing, so parse errors give byte offsets within the
  // file.
  text << in.rdbuf();
  return parse_json(text.str());
}

}  // namespace vellumo::testing
