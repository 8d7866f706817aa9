#include "exchange/HtmlEntities.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "exchange/Charset.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linkshelf {

namespace {

struct Named {
  std::string_view name;
  char32_t codePoint;
};

// U+00A0 to U+00FF in order: the Latin-1 names.
constexpr std::array<std::string_view, 96> kLatin1 = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// U+0391 to U+03A9 and U+03B1 to U+03C9: the Greek letters (no capital final sigma).
constexpr std::array<std::string_view, 25> kGreek = {
    "Alpha", "Beta",   "Gamma",   "Delta", "Epsilon", "Zeta",    "Eta",   "Theta", "Iota",
    "Kappa", "Lambda", "Mu",      "Nu",    "Xi",      "Omicron", "Pi",    "Rho",   "",
    "Sigma", "Tau",    "Upsilon", "Phi",   "Chi",     "Psi",     "Omega",
};
constexpr std::array<std::string_view, 25> kGreekSmall = {
    "alpha", "beta",   "gamma",   "delta", "epsilon", "zeta",    "eta",   "theta", "iota",
    "kappa", "lambda", "mu",      "nu",    "xi",      "omicron", "pi",    "rho",   "sigmaf",
    "sigma", "tau",    "upsilon", "phi",   "chi",     "psi",     "omega",
};

constexpr Named kOthers[] = {
    {"quot", 34},     {"amp", 38},       {"apos", 39},     {"lt", 60},       {"gt", 62},       {"OElig", 338},
    {"oelig", 339},   {"Scaron", 352},   {"scaron", 353},  {"Yuml", 376},    {"fnof", 402},    {"circ", 710},
    {"tilde", 732},   {"thetasym", 977}, {"upsih", 978},   {"piv", 982},     {"ensp", 8194},   {"emsp", 8195},
    {"thinsp", 8201}, {"zwnj", 8204},    {"zwj", 8205},    {"lrm", 8206},    {"rlm", 8207},    {"ndash", 8211},
    {"mdash", 8212},  {"lsquo", 8216},   {"rsquo", 8217},  {"sbquo", 8218},  {"ldquo", 8220},  {"rdquo", 8221},
    {"bdquo", 8222},  {"dagger", 8224},  {"Dagger", 8225}, {"bull", 8226},   {"hellip", 8230}, {"permil", 8240},
    {"prime", 8242},  {"Prime", 8243},   {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254},  {"frasl", 8260},
    {"euro", 8364},   {"image", 8465},   {"weierp", 8472}, {"real", 8476},   {"trade", 8482},  {"alefsym", 8501},
    {"larr", 8592},   {"uarr", 8593},    {"rarr", 8594},   {"darr", 8595},   {"harr", 8596},   {"crarr", 8629},
    {"lArr", 8656},   {"uArr", 8657},    {"rArr", 8658},   {"dArr", 8659},   {"hArr", 8660},   {"forall", 8704},
    {"part", 8706},   {"exist", 8707},   {"empty", 8709},  {"nabla", 8711},  {"isin", 8712},   {"notin", 8713},
    {"ni", 8715},     {"prod", 8719},    {"sum", 8721},    {"minus", 8722},  {"lowast", 8727}, {"radic", 8730},
    {"prop", 8733},   {"infin", 8734},   {"ang", 8736},    {"and", 8743},    {"or", 8744},     {"cap", 8745},
    {"cup", 8746},    {"int", 8747},     {"there4", 8756}, {"sim", 8764},    {"cong", 8773},   {"asymp", 8776},
    {"ne", 8800},     {"equiv", 8801},   {"le", 8804},     {"ge", 8805},     {"sub", 8834},    {"sup", 8835},
    {"nsub", 8836},   {"sube", 8838},    {"supe", 8839},   {"oplus", 8853},  {"otimes", 8855}, {"perp", 8869},
    {"sdot", 8901},   {"lceil", 8968},   {"rceil", 8969},  {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 9001},
    {"rang", 9002},   {"loz", 9674},     {"spades", 9824}, {"clubs", 9827},  {"hearts", 9829}, {"diams", 9830},
};

constexpr std::size_t kLongestName = 8;  // "thetasym", "alefsym"

const std::unordered_map<std::string_view, char32_t>& Table() {
  static const auto table = [] {
    std::unordered_map<std::string_view, char32_t> t;
    for (std::size_t i = 0; i < kLatin1.size(); ++i) t.emplace(kLatin1[i], static_cast<char32_t>(0xA0 + i));
    for (std::size_t i = 0; i < kGreek.size(); ++i) {
      if (!kGreek[i].empty()) t.emplace(kGreek[i], static_cast<char32_t>(0x391 + i));
      t.emplace(kGreekSmall[i], static_cast<char32_t>(0x3B1 + i));
    }
    for (const Named& n : kOthers) t.emplace(n.name, n.codePoint);
    return t;
  }();
  return table;
}

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(c | 0x20);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// What a numeric reference stands for, as browsers show it.
char32_t NumericCharacter(char32_t value) {
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F) return charset::Windows1252CodePoint(static_cast<unsigned char>(value));
  return value;
}

// Decodes the reference at text[at] == '&'; returns the bytes it used, or 0
// when it is no reference and the '&' stands for itself.
std::size_t DecodeOne(std::string& out, std::string_view text, std::size_t at) {
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digitsStart = i;
    char32_t value = 0;
    for (; i < text.size(); ++i) {
      const int digit = hex ? HexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
      if (digit < 0) break;
      // Past the last code point the value only needs to stay too big.
      if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (i == digitsStart) return 0;
    if (i < text.size() && text[i] == ';') ++i;
    charset::AppendUtf8(out, NumericCharacter(value));
    return i - at;
  }
  const std::size_t nameStart = i;
  while (i < text.size() && i - nameStart <= kLongestName && IsAsciiAlnum(text[i])) ++i;
  if (i == nameStart || i >= text.size() || text[i] != ';') return 0;
  const auto found = NamedCharacter(text.substr(nameStart, i - nameStart));
  if (!found) return 0;
  charset::AppendUtf8(out, *found);
  return i + 1 - at;
}

}  // namespace

std::optional<char32_t> NamedCharacter(std::string_view name) {
  const auto& table = Table();
  const auto it = table.find(name);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

void AppendDecodedEntities(std::string& out, std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t amp = text.find('&', start);
    if (amp == std::string_view::npos) {
      out.append(text.substr(start));
      return;
    }
    out.append(text.substr(start, amp - start));
    const std::size_t used = DecodeOne(out, text, amp);
    if (used == 0) {
      out.push_back('&');
      start = amp + 1;
    } else {
      start = amp + used;
    }
  }
}

bool ContainsCharacterReference(std::string_view text) {
  std::string scratch;  // DecodeOne writes only once it has found a reference
  // A named reference ends in ";", which a query string's "&" rarely has
  // after it: such an "&" is looked at only when it starts a numeric one.
  std::size_t semicolon = 0;  // the first ';' after the last '&' asked about; npos: none
  bool looked = false;
  for (std::size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
    const bool numeric = amp + 1 < text.size() && text[amp + 1] == '#';
    if (!numeric) {
      if (!looked || (semicolon != std::string_view::npos && semicolon < amp)) semicolon = text.find(';', amp);
      looked = true;
      if (semicolon == std::string_view::npos) continue;
    }
    if (DecodeOne(scratch, text, amp) != 0) return true;
  }
  return false;
}

std::string DecodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendDecodedEntities(out, text);
  return out;
}

namespace {

// Bytes that need a replacement in either form; everything between them is
// appended in runs.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> t{};
  for (const char c : {'&', '<', '>', '"'}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

// Whether one of the eight bytes of `block` needs escaping: a lane equal to
// one of the four bytes becomes zero after the XOR, and a zero lane sets its
// high bit in (x - 0x01..) & ~x.
inline bool BlockNeedsEscape(std::uint64_t block) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  const auto zeroLane = [](std::uint64_t x) { return (x - kOnes) & ~x & (kOnes * 0x80); };
  return (zeroLane(block ^ (kOnes * '&')) | zeroLane(block ^ (kOnes * '<')) | zeroLane(block ^ (kOnes * '>')) |
          zeroLane(block ^ (kOnes * '"'))) != 0;
}

// The bytes that need escaping, one at a time; `visit` is called with each
// one's position. Runs between them are passed over sixteen bytes a step
// where SSE2 is there, eight below that: an export looks at every name and
// address of the collection.
template <class Visit>
void ForEachToEscape(std::string_view text, Visit&& visit) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), quote = _mm_set1_epi8('"');
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, amp), _mm_cmpeq_epi8(b, lt)),
                                      _mm_or_si128(_mm_cmpeq_epi8(b, gt), _mm_cmpeq_epi8(b, quote)));
    for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1)
      visit(i + static_cast<std::size_t>(__builtin_ctz(mask)));
  }
#endif
  while (true) {
    for (; i + 8 <= text.size(); i += 8) {
      std::uint64_t block;
      std::memcpy(&block, text.data() + i, 8);
      if (BlockNeedsEscape(block)) break;
    }
    if (i >= text.size()) return;
    const std::size_t blockEnd = std::min(i + 8, text.size());
    for (; i < blockEnd; ++i)
      if (kNeedsEscape[static_cast<unsigned char>(text[i])]) visit(i);
  }
}

void AppendEscaped(std::string& out, std::string_view text, std::string_view quote) {
  std::size_t start = 0;
  ForEachToEscape(text, [&](std::size_t i) {
    const char c = text[i];
    out.append(text.substr(start, i - start));
    out.append(c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : quote);
    start = i + 1;
  });
  out.append(text.substr(start));
}

std::size_t EscapedSize(std::string_view text, std::string_view quote) {
  std::size_t size = text.size();
#if defined(__SSE2__)
  // What each byte adds, summed sixteen bytes at a time with no branch: an
  // export sizes every name and address before it writes them. The last
  // bytes come in a block that ends with the text, the bytes already counted
  // masked off; a text under sixteen bytes is first copied into a block.
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), dq = _mm_set1_epi8('"');
  const __m128i four = _mm_set1_epi8(4), three = _mm_set1_epi8(3),
                forQuote = _mm_set1_epi8(static_cast<char>(quote.size() - 1));
  const auto added = [&](__m128i b) {
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(b, amp), four),
                                     _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(b, lt), _mm_cmpeq_epi8(b, gt)), three)),
                        _mm_and_si128(_mm_cmpeq_epi8(b, dq), forQuote));
  };
  const std::size_t n = text.size();
  __m128i sums = _mm_setzero_si128();
  // Byte k of a block ending with the text is new when k >= 16 - (bytes
  // not yet counted): kFrom + those bytes.
  alignas(16) static constexpr unsigned char kFrom[32] = {
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (n >= 8 && n < 16) {
    // The first eight bytes and the last eight in one block, the bytes of
    // the second half already in the first masked off.
    std::uint64_t head, tail;
    std::memcpy(&head, text.data(), 8);
    std::memcpy(&tail, text.data() + n - 8, 8);
    const __m128i both = _mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(head));
    const __m128i fresh =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kFrom + (n - 8))), _mm_set_epi64x(0, -1));
    sums = _mm_sad_epu8(_mm_and_si128(added(both), fresh), _mm_setzero_si128());
  } else if (n < 8) {
    alignas(16) char block[16] = {};
    if (n > 0) std::memcpy(block, text.data(), n);
    sums = _mm_sad_epu8(added(_mm_load_si128(reinterpret_cast<const __m128i*>(block))), _mm_setzero_si128());
  } else {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
      sums = _mm_add_epi64(sums, _mm_sad_epu8(added(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i))),
                                              _mm_setzero_si128()));
    if (i < n) {
      const __m128i fresh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFrom + (n - i)));
      const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + n - 16));
      sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(added(last), fresh), _mm_setzero_si128()));
    }
  }
  size += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
          static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#else
  ForEachToEscape(text, [&](std::size_t i) {
    const char c = text[i];
    size += (c == '&' ? 5 : c == '"' ? quote.size() : 4) - 1;
  });
#endif
  return size;
}

char* Put(char* at, std::string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

char* PutEscaped(char* at, std::string_view text, std::string_view quote) {
  std::size_t start = 0;
  ForEachToEscape(text, [&](std::size_t i) {
    const char c = text[i];
    at = Put(at, text.substr(start, i - start));
    at = Put(at, c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : quote);
    start = i + 1;
  });
  return Put(at, text.substr(start));
}

}  // namespace

std::size_t EscapedHtmlTextSize(std::string_view text) { return EscapedSize(text, "&quot;"); }
std::size_t EscapedHtmlAddressSize(std::string_view address) { return EscapedSize(address, "%22"); }
char* PutEscapedHtmlText(char* at, std::string_view text) { return PutEscaped(at, text, "&quot;"); }
char* PutEscapedHtmlAddress(char* at, std::string_view address) { return PutEscaped(at, address, "%22"); }

void AppendEscapedHtmlText(std::string& out, std::string_view text) { AppendEscaped(out, text, "&quot;"); }
void AppendEscapedHtmlAddress(std::string& out, std::string_view address) { AppendEscaped(out, address, "%22"); }

std::string EscapeHtmlText(std::string_view text) {
  std::string out;
  AppendEscapedHtmlText(out, text);
  return out;
}

std::string EscapeHtmlAddress(std::string_view address) {
  std::string out;
  AppendEscapedHtmlAddress(out, address);
  return out;
}

}  // namespace linkshelf
