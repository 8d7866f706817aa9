#include "store/Collation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include "store/Text.h"

namespace linkshelf {

namespace {

UCollator* Open(const char* locale) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(locale, &status);
  if (U_FAILURE(status)) return nullptr;
  // Secondary strength: case is folded, accents still tell names apart.
  ucol_setStrength(collator, UCOL_SECONDARY);
  ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
  ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
  return collator;
}

}  // namespace

// ICU's default locale is taken from LC_ALL, LC_COLLATE or LANG, as the
// user set them. The C locale (which ICU calls en_US_POSIX) sorts by code
// point, capitals first, which is no one's idea of a list of names: the
// root collation, the languages' common order, stands in for it.
NameCollator::NameCollator() {
  const std::string_view locale = uloc_getDefault();
  collator_ = Open(locale.starts_with("en_US_POSIX") ? "" : locale.data());
}

NameCollator::NameCollator(const std::string& locale) : collator_(Open(locale.c_str())) {}

NameCollator::~NameCollator() {
  if (collator_) ucol_close(static_cast<UCollator*>(collator_));
}

std::string NameCollator::Key(std::string_view utf8) const {
  std::string key;
  AppendKey(key, utf8);
  return key;
}

void NameCollator::AppendKey(std::string& out, std::string_view utf8) const {
  if (!collator_) {
    out += LowerAscii(utf8);
    return;
  }
  utf16_.resize(utf8.size() + 1);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(utf16_.data(), static_cast<int32_t>(utf16_.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) length = 0;
  auto* collator = static_cast<UCollator*>(collator_);
  const std::size_t start = out.size();
  std::size_t room = static_cast<std::size_t>(length) * 3 + 16;
  for (;;) {
    out.resize(start + room);
    const int32_t size = ucol_getSortKey(collator, utf16_.data(), length,
                                         reinterpret_cast<uint8_t*>(out.data() + start), static_cast<int32_t>(room));
    if (size <= static_cast<int32_t>(room)) {
      // The key ends in a NUL of its own, which no other key's byte is below.
      out.resize(start + (size > 0 ? static_cast<std::size_t>(size - 1) : 0));
      return;
    }
    room = static_cast<std::size_t>(size);
  }
}

int NameCollator::Compare(std::string_view a, std::string_view b) const {
  if (!collator_) return LowerAscii(a).compare(LowerAscii(b));
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result =
      ucol_strcollUTF8(static_cast<UCollator*>(collator_), a.data(), static_cast<int32_t>(a.size()), b.data(),
                       static_cast<int32_t>(b.size()), &status);
  return U_FAILURE(status) ? 0 : static_cast<int>(result);
}

}  // namespace linkshelf
