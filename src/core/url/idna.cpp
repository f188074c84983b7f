#include "core/url/idna.h"

#include <unicode/uidna.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/url/utf8.h"

namespace vellumo::url {
namespace {

struct UidnaClose {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using UidnaPtr = std::unique_ptr<UIDNA, UidnaClose>;

// CheckBidi and CheckJoiners on, nontransitional, no STD3 rules. Null if ICU lacks its data, in
// which case every non-ASCII host fails rather than being let through unchecked.
const UIDNA* converter() {
  static const UidnaPtr idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UidnaPtr p(uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                   UIDNA_NONTRANSITIONAL_TO_ASCII |
                                   UIDNA_NONTRANSITIONAL_TO_UNICODE,
                               &status));
    if (U_FAILURE(status)) {
      p.reset();
    }
    return p;
  }();
  return idna.get();
}

// ICU always checks hyphens and DNS lengths; URL hosts run with CheckHyphens and VerifyDnsLength
// off, so those findings do not count.
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// An ASCII domain is only lowercased. UTS #46 would refuse some ASCII hosts that real sites use
// (labels of invalid Punycode such as "xn--a"), and engines keep those as they are; the URL
// Standard's fallback for ASCII domains makes the result the same as never asking ICU.
bool is_ascii(std::string_view domain) {
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

// ICU's name conversion rewrites its output label by label in place, which costs time quadratic in
// the number of labels. Domains longer than this are converted a group of labels at a time.
constexpr size_t kWholeDomainLimit = 2048;
constexpr size_t kChunkUnits = 1024;

struct Converted {
  std::u16string ascii;
  uint32_t errors = 0;  // UIDNA_ERROR_* bits that count
  bool failed = false;
};

Converted to_ascii(const UIDNA* idna, std::u16string_view name) {
  Converted out;
  std::u16string buffer(name.size() * 2 + 64, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII(idna, name.data(), static_cast<int32_t>(name.size()), buffer.data(),
                          static_cast<int32_t>(buffer.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && length > 0) {
      buffer.assign(static_cast<size_t>(length), u'\0');
      continue;
    }
    out.errors = info.errors & ~kIgnoredErrors;
    out.failed = U_FAILURE(status) || length < 0;
    if (!out.failed) {
      buffer.resize(static_cast<size_t>(length));
      out.ascii = std::move(buffer);
    }
    return out;
  }
  out.failed = true;
  return out;
}

std::u16string to_utf16(std::string_view utf8) {
  std::u16string out(utf8.size(), u'\0');  // never more units than bytes
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                static_cast<int32_t>(utf8.size()), &status);
  out.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
  return out;
}

// UTS #46 mapping of the whole domain, so that every label separator, including those produced by
// mapping (U+3002, or U+2488 which maps to "1."), is a '.' before the domain is cut into groups.
std::u16string map_uts46(std::u16string_view text, bool& ok) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* mapping = unorm2_getInstance(nullptr, "uts46", UNORM2_COMPOSE, &status);
  std::u16string out(text.size() * 3 + 16, u'\0');
  for (int attempt = 0; attempt < 2 && U_SUCCESS(status); ++attempt) {
    const int32_t length = unorm2_normalize(mapping, text.data(), static_cast<int32_t>(text.size()),
                                            out.data(), static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      status = U_ZERO_ERROR;
      out.assign(static_cast<size_t>(length), u'\0');
      continue;
    }
    if (U_SUCCESS(status)) {
      out.resize(static_cast<size_t>(length));
      ok = true;
      return out;
    }
  }
  ok = false;
  return {};
}

// The long-domain path. UTS #46 checks labels one by one except for the Bidi rule, which applies
// to every label once any label holds right-to-left text. Each group is converted alone; then, if
// any group holds such text, every group is checked again beside a right-to-left label.
Result<std::string, ParseError> long_domain_to_ascii(const UIDNA* idna, std::string_view domain) {
  bool mapped_ok = false;
  const std::u16string mapped = map_uts46(to_utf16(domain), mapped_ok);
  if (!mapped_ok) {
    return fail(ParseError::kInvalidIdn);
  }
  std::vector<std::u16string_view> groups;
  const std::u16string_view all(mapped);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = start + kChunkUnits < all.size() ? all.find(u'.', start + kChunkUnits)
                                                  : std::u16string_view::npos;
    if (end == std::u16string_view::npos) {
      end = all.size();
    }
    groups.push_back(all.substr(start, end - start));
    start = end + 1;
  }

  std::string out;
  out.reserve(mapped.size());
  bool right_to_left = false;
  for (size_t i = 0; i < groups.size(); ++i) {
    const std::u16string_view group = groups[i];
    if (i > 0) {
      out += '.';
    }
    if (group.empty()) {
      continue;
    }
    const Converted c = to_ascii(idna, group);
    if (c.failed || c.errors != 0) {
      return fail(ParseError::kInvalidIdn);
    }
    for (char16_t unit : c.ascii) {
      out += static_cast<char>(unit);  // ASCII once conversion succeeded
    }
    // A digit-only label breaks the Bidi rule exactly when its domain holds right-to-left text.
    if (!right_to_left) {
      const Converted probe = to_ascii(idna, std::u16string(group) + u".1");
      right_to_left = (probe.errors & UIDNA_ERROR_BIDI) != 0;
    }
  }
  if (right_to_left) {
    for (std::u16string_view group : groups) {
      if (!group.empty() &&
          (to_ascii(idna, std::u16string(group) + u".\u05D0").errors & UIDNA_ERROR_BIDI) != 0) {
        return fail(ParseError::kInvalidIdn);
      }
    }
  }
  if (out.empty()) {
    return fail(ParseError::kInvalidIdn);
  }
  return out;
}

}  // namespace

Result<std::string, ParseError> domain_to_ascii(std::string_view domain) {
  if (is_ascii(domain)) {
    std::string out(domain);
    for (char& c : out) {
      c = ascii_lower(c);
    }
    if (out.empty()) {
      return fail(ParseError::kInvalidIdn);
    }
    return out;
  }
  const UIDNA* idna = converter();
  if (idna == nullptr || !is_valid_utf8(domain) || domain.size() > INT32_MAX / 4) {
    return fail(ParseError::kInvalidIdn);
  }
  if (domain.size() > kWholeDomainLimit) {
    return long_domain_to_ascii(idna, domain);
  }
  std::string out(domain.size() * 2 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && length > 0) {
      out.assign(static_cast<size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0 || length <= 0) {
      return fail(ParseError::kInvalidIdn);
    }
    out.resize(static_cast<size_t>(length));
    return out;
  }
  return fail(ParseError::kInvalidIdn);
}

}  // namespace vellumo::url
