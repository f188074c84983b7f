#include "core/url/idna.h"

#include <unicode/uidna.h>

#include <climits>
#include <memory>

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
