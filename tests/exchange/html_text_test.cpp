// Character references and the byte encodings the readers meet.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "exchange/Charset.h"
#include "exchange/HtmlEntities.h"

namespace linkshelf {
namespace {

TEST(HtmlEntities, DecodesReferencesAsBrowsersDo) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {
           Case{"&amp; &lt; &gt; &quot; &apos; &#39;", "& < > \" ' '"},
           Case{"&nbsp;&eacute;&Eacute;&yuml;&szlig;", "\xC2\xA0\xC3\xA9\xC3\x89\xC3\xBF\xC3\x9F"},
           Case{"&euro;&ndash;&hellip;&Omega;&sigmaf;&thetasym;",
                "\xE2\x82\xAC\xE2\x80\x93\xE2\x80\xA6\xCE\xA9\xCF\x82\xCF\x91"},
           Case{"&#233;&#xE9;&#XE9;&#x1F680;", "\xC3\xA9\xC3\xA9\xC3\xA9\xF0\x9F\x9A\x80"},
           Case{"&#233 and &#x41x", "\xC3\xA9 and Ax"},       // digits may end without ';'
           Case{"&#150;&#128;", "\xE2\x80\x93\xE2\x82\xAC"},  // the Windows-1252 reading of C1 references
           Case{"&#0;&#xD800;&#x110000;&#99999999999999999999;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
           // No reference: the '&' stands for itself.
           Case{"?a=1&b=2&amp", "?a=1&b=2&amp"}, Case{"&unknown; &AMP; &# &#x; & ;", "&unknown; &AMP; &# &#x; & ;"},
           Case{"&verylongnamethatisnoentity;", "&verylongnamethatisnoentity;"},
           Case{"&amp;amp;", "&amp;"},  // decoded once only
       })
    EXPECT_EQ(DecodeEntities(c.in), c.out) << c.in;
}

TEST(HtmlEntities, TellsWhetherDecodingWouldChangeAText) {
  for (const char* text : {"", "plain", "?a=1&b=2", "&", "&amp", "&amp;", "x&#1", "&#x;", "&#xA;", "&unknown;",
                           "a&b=1&lt;", "&&&", "&Eacute;", "&eAcute;"})
    EXPECT_EQ(ContainsCharacterReference(text), DecodeEntities(text) != text) << text;
}

TEST(HtmlEntities, EscapesTextAndAddresses) {
  EXPECT_EQ(EscapeHtmlText("Tom & Jerry: \"The <Movie>\" 's"), "Tom &amp; Jerry: &quot;The &lt;Movie&gt;&quot; 's");
  EXPECT_EQ(EscapeHtmlAddress("https://x/?q=\"a\"&b=<c>"), "https://x/?q=%22a%22&amp;b=&lt;c&gt;");
  for (const char* text : {"a & b", "&amp;", "<&quot;>", "&#233;", "plain"})
    EXPECT_EQ(DecodeEntities(EscapeHtmlText(text)), text) << text;
}

// The export lays out its lines before it fills them: the size must be the
// escaped text's to the byte, wherever an escape falls against the eight-byte
// steps of the scan, and the text written must be the appended one.
TEST(HtmlEntities, PutsEscapesInTheRoomItsSizeSays) {
  const std::string sixteen = "abcdefghijklmnop";
  for (const std::string& text :
       {std::string(), std::string("plain"), std::string("&"), "&" + sixteen, sixteen.substr(0, 7) + "<",
        sixteen.substr(0, 8) + ">", sixteen.substr(0, 9) + "\"", sixteen.substr(0, 15) + "&" + sixteen,
        sixteen + "&<>\"" + sixteen, std::string("\"\"\"\"\"\"\"\"\""), sixteen + sixteen + "x&"}) {
    struct Form {
      std::string escaped;
      std::size_t size;
      char* (*put)(char*, std::string_view);
    };
    for (const Form& form : {Form{EscapeHtmlText(text), EscapedHtmlTextSize(text), PutEscapedHtmlText},
                             Form{EscapeHtmlAddress(text), EscapedHtmlAddressSize(text), PutEscapedHtmlAddress}}) {
      EXPECT_EQ(form.size, form.escaped.size()) << text;
      std::string room(form.escaped.size() + 4, '#');
      const char* end = form.put(room.data(), text);
      EXPECT_EQ(end - room.data(), static_cast<std::ptrdiff_t>(form.escaped.size())) << text;
      EXPECT_EQ(room, form.escaped + "####") << text;
    }
  }
}

// The sizes are summed sixteen bytes at a time, the last block overlapping
// the one before it (or two eight-byte halves for a shorter text): an escape
// at any place of a text of any length counts once.
TEST(HtmlEntities, SizesEveryEscapeOnceWhereverItFalls) {
  const auto naive = [](std::string_view text, std::size_t quote) {
    std::size_t size = 0;
    for (const char c : text) size += c == '&' ? 5 : c == '<' || c == '>' ? 4 : c == '"' ? quote : 1;
    return size;
  };
  for (std::size_t length = 0; length <= 40; ++length) {
    for (const char escape : {'&', '<', '>', '"'}) {
      for (std::size_t at = 0; at < std::max<std::size_t>(length, 1); ++at) {
        std::string text(length, 'a');
        if (length > 0) text[at] = escape;
        if (length > 1) text[length - 1 - at] = '&';  // a second one, from the other end
        ASSERT_EQ(EscapedHtmlTextSize(text), naive(text, 6)) << text;
        ASSERT_EQ(EscapedHtmlAddressSize(text), naive(text, 3)) << text;
        ASSERT_EQ(EscapeHtmlText(text).size(), naive(text, 6)) << text;
      }
    }
  }
}

TEST(Charset, TellsWellFormedUtf8FromEveryKindOfBadSequence) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  for (const Case& c : {
           Case{"ASCII", "plain", true},
           Case{"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x80", true},
           Case{"highest code point", "\xF4\x8F\xBF\xBF", true},
           Case{"stray continuation", "\x80", false},
           Case{"overlong slash", "\xC0\xAF", false},
           Case{"overlong three-byte", "\xE0\x80\xAF", false},
           Case{"overlong four-byte", "\xF0\x80\x80\xAF", false},
           Case{"encoded surrogate", "\xED\xA0\x80", false},
           Case{"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
           Case{"truncated at the end", "ok\xE2\x82", false},
           Case{"lead without continuation", "\xC3(", false},
           Case{"bytes never used", "\xFF\xFE", false},
       }) {
    EXPECT_EQ(charset::IsValidUtf8(c.bytes), c.valid) << c.what;
    EXPECT_TRUE(charset::IsValidUtf8(charset::SanitizeUtf8(c.bytes))) << c.what;
    if (c.valid) {
      EXPECT_EQ(charset::SanitizeUtf8(c.bytes), c.bytes) << c.what;
    }
  }
  EXPECT_EQ(charset::SanitizeUtf8("a\xFF"
                                  "b\xC3"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

TEST(Charset, DecodesWindows1252WithItsTypographicRange) {
  EXPECT_EQ(charset::DecodeWindows1252ToUtf8("caf\xE9 \x80 \x93q\x94 \x96 \x8C \x9F"),
            "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x93 \xC5\x92 \xC5\xB8");
  // The five bytes the code page leaves undefined keep their C1 code points.
  EXPECT_EQ(charset::DecodeWindows1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
  EXPECT_EQ(charset::DecodeWindows1252ToUtf8("\xA0\xFF"), "\xC2\xA0\xC3\xBF");
}

}  // namespace
}  // namespace linkshelf
