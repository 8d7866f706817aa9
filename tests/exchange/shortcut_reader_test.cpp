/*
 * Checks reading an address out of .url and desktop link files, writing .url files, and the
 * decoding of their bytes into UTF-8 text. The readers take the raw bytes of a file and return an
 * address, with a name for desktop links, or a problem text that says why there is none. Expected
 * texts are spelled as byte escapes, so each row shows which bytes go in and which come out. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "exchange/InternetShortcut.h"

namespace linkshelf {
namespace {

// Writes the byte-order mark, then two bytes for each character: U, 0x55, becomes 00 55 in
// big-endian and 55 00 in little-endian order. This holds for ASCII only. Callers that want no
// mark cut the first two bytes off.
std::string Utf16(std::string_view ascii, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : ascii) {
    if (bigEndian) out.push_back('\0');
    out.push_back(c);
    if (!bigEndian) out.push_back('\0');
  }
  return out;
}

struct ReadCase {
  const char* what;
  // Bytes that hold a NUL need an explicit length, or the string would end there: the row with a
  // NUL in the address counts 45 bytes, line ends included. The surrogate row appends 3D D8 80 DE,
  // the units D83D and DE80, which make one character of four UTF-8 bytes; a lone DC00 becomes the
  // replacement character EF BF BD.
  std::string bytes;
  std::optional<std::string> address;
};

TEST(ReadInternetShortcut, TakesTheUrlKeyOfItsOwnSectionOnly) {
  // The first URL key with a value wins, even when its section is opened a second time; an empty
  // one is passed over. Section and key match without regard to case, but as whole names: BASEURL
  // and [InternetShortcut.W] do not count. An address with a control character is refused, not
  // cleaned. In the row with 0x81, the byte 0xE9 before a dot is not valid UTF-8, so the text is
  // read as Windows-1252 and 0x81 becomes the control U+0081.
  const ReadCase cases[] = {
      {"minimal", "[InternetShortcut]\r\nURL=https://a.example/\r\n", "https://a.example/"},
      {"no line end at all", "[InternetShortcut]\r\nURL=https://a.example/", "https://a.example/"},
      {"IE 5: BASEURL of [DEFAULT] before the section",
       "[DEFAULT]\r\nBASEURL=https://base.example/\r\n[InternetShortcut]\r\nURL=https://own.example/\r\n"
       "Modified=80032DB6B845D50139\r\n",
       "https://own.example/"},
      {"IE 7: IDList first in the section",
       "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n[InternetShortcut]\r\nIDList=\r\n"
       "URL=https://w.example/?a=1&b=2\r\nIconIndex=1\r\n",
       "https://w.example/?a=1&b=2"},
      {"LF line ends", "[InternetShortcut]\nURL=https://lf.example/\n", "https://lf.example/"},
      {"lone CR line ends", "[InternetShortcut]\rURL=https://cr.example/\r", "https://cr.example/"},
      {"lower-case section and key", "[internetshortcut]\r\nurl=https://l.example/\r\n", "https://l.example/"},
      {"blanks around = and the value", "  [ InternetShortcut ]  \r\n\tURL \t=  https://b.example/ \t\r\n",
       "https://b.example/"},
      {"quoted value", "[InternetShortcut]\r\nURL=\"https://q.example/\"\r\n", "https://q.example/"},
      {"an empty URL then a real one", "[InternetShortcut]\r\nURL=\r\nURL=https://later.example/\r\n",
       "https://later.example/"},
      {"the first of two URLs", "[InternetShortcut]\r\nURL=https://one.example/\r\nURL=https://two.example/\r\n",
       "https://one.example/"},
      {"section again after another",
       "[InternetShortcut]\r\nIconIndex=0\r\n[X]\r\nURL=https://x.example/\r\n"
       "[InternetShortcut]\r\nURL=https://again.example/\r\n",
       "https://again.example/"},
      {"comment lines passed over",
       "; made by hand\r\n[InternetShortcut]\r\n;URL=https://no.example/\r\n"
       "URL=https://yes.example/\r\n",
       "https://yes.example/"},
      {"an = inside the value stays", "[InternetShortcut]\r\nURL=https://e.example/?k=v=w\r\n",
       "https://e.example/?k=v=w"},
      {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF[InternetShortcut]\r\nURL=https://m\xC3\xBC.example/\r\n",
       "https://m\xC3\xBC.example/"},
      {"UTF-8 without a mark", "[InternetShortcut]\r\nURL=https://\xE2\x82\xAC.example/\r\n",
       "https://\xE2\x82\xAC.example/"},
      {"Windows-1252 bytes", "[InternetShortcut]\r\nURL=http://www.m\xFCller-caf\xE9.example/\x80\r\n",
       "http://www.m\xC3\xBCller-caf\xC3\xA9.example/\xE2\x82\xAC"},
      {"UTF-16 LE", Utf16("[InternetShortcut]\r\nURL=https://le.example/\r\n", false), "https://le.example/"},
      {"UTF-16 BE", Utf16("[InternetShortcut]\r\nURL=https://be.example/\r\n", true), "https://be.example/"},
      {"UTF-16 LE without a mark", Utf16("[InternetShortcut]\r\nURL=https://le.example/", false).substr(2),
       "https://le.example/"},
      {"UTF-16 BE without a mark", Utf16("[InternetShortcut]\r\nURL=https://be.example/", true).substr(2),
       "https://be.example/"},
      {"UTF-16 LE surrogate pair", Utf16("[InternetShortcut]\r\nURL=x", false) + std::string("\x3D\xD8\x80\xDE", 4),
       "x\xF0\x9F\x9A\x80"},
      {"UTF-16 LE lone surrogate", Utf16("[InternetShortcut]\r\nURL=x", false) + std::string("\x00\xDC", 2),
       "x\xEF\xBF\xBD"},
      {"only BASEURL, in another section", "[DEFAULT]\r\nBASEURL=https://base.example/\r\n[InternetShortcut]\r\n",
       std::nullopt},
      {"only the URL of [InternetShortcut.W]", "[InternetShortcut.W]\r\nURL=https://w.example/\r\n", std::nullopt},
      {"BASEURL in the section is not the URL", "[InternetShortcut]\r\nBASEURL=https://base.example/\r\n",
       std::nullopt},
      {"URL before any section", "URL=https://loose.example/\r\n[InternetShortcut]\r\n", std::nullopt},
      {"no address in the section", "[InternetShortcut]\r\nIconFile=C:\\x.ico\r\nIconIndex=13\r\n", std::nullopt},
      {"no section at all", "URL=https://a.example/\r\n", std::nullopt},
      {"empty file", "", std::nullopt},
      {"a NUL in the address", std::string("[InternetShortcut]\r\nURL=https://a\0.example/\r\n", 45), std::nullopt},
      {"an escape character in the address", "[InternetShortcut]\r\nURL=https://a\x1B.example/\r\n", std::nullopt},
      // The bytes Windows-1252 leaves undefined decode to C1 controls: no address.
      {"an undefined Windows-1252 byte in the address", "[InternetShortcut]\r\nURL=http://caf\xE9.example/\x81\r\n",
       std::nullopt},
      {"a C1 control in a UTF-8 address", "[InternetShortcut]\r\nURL=https://a.example/\xC2\x9D\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    const ShortcutContent content = ReadInternetShortcut(c.bytes);
    if (c.address) {
      EXPECT_EQ(content.address, *c.address) << c.what << ": " << content.problem;
    } else {
      EXPECT_FALSE(content.ok()) << c.what << " gave " << content.address;
      EXPECT_FALSE(content.problem.empty()) << c.what;
    }
    // The short form must agree with the full reader on each row: the same address, or no value
    // where the other reports a problem.
    EXPECT_EQ(InternetShortcutAddress(c.bytes), c.address) << c.what;
  }
}

TEST(ReadInternetShortcut, SaysWhyAFileGivesNothing) {
  EXPECT_EQ(ReadInternetShortcut("[X]\r\nURL=a\r\n").problem, "it has no [InternetShortcut] section");
  EXPECT_EQ(ReadInternetShortcut("[InternetShortcut]\r\nIconIndex=1\r\n").problem, "it holds no address");
  // A tab inside the value is a control character and spoils the address, while tabs around a
  // value are trimmed, as a row of the table above shows.
  EXPECT_EQ(ReadInternetShortcut("[InternetShortcut]\r\nURL=a\tb\r\n").problem, "its address holds control characters");
}

struct LinkCase {
  const char* what;
  std::string bytes;
  std::string address;  // empty: refused
  std::string name;
};

TEST(ReadDesktopLink, TakesTypeLinkEntriesOnly) {
  // Type=Link is required and may come after other keys. URL[$e] counts as the URL, but Name[de]
  // does not count as the name. Escapes are decoded before the value is checked: \n turns into a
  // blank in a name, yet makes an address unusable. In the row with undefined bytes, 0x8D and 0x90
  // give the two blanks before Bar, and the one from 0x9D is trimmed at the end. The literal is
  // split there because B and a are hex digits and would join the escape.
  const LinkCase cases[] = {
      {"plain link", "[Desktop Entry]\nType=Link\nName=Docs\nURL=https://docs.example/\n", "https://docs.example/",
       "Docs"},
      {"KDE's expandable key and a localised name first",
       "[Desktop Entry]\nName[de]=Doku\nName=Docs\nType=Link\nURL[$e]=https://k.example/\nIcon=text-html\n",
       "https://k.example/", "Docs"},
      {"escapes in values", "[Desktop Entry]\nType=Link\nName=Two\\sWords\\nhere\nURL=https://e.example/a\\\\b\n",
       "https://e.example/a\\b", "Two Words here"},
      {"no name", "[Desktop Entry]\nType=Link\nURL=https://n.example/\n", "https://n.example/", ""},
      {"keys of another group do not count",
       "[Desktop Entry]\nType=Link\nURL=https://own.example/\n[Desktop Action x]\nURL=https://other.example/\n",
       "https://own.example/", ""},
      {"a program launcher", "[Desktop Entry]\nType=Application\nName=App\nExec=app\n", "", ""},
      {"no type", "[Desktop Entry]\nURL=https://a.example/\n", "", ""},
      {"link without an address", "[Desktop Entry]\nType=Link\nName=Nothing\n", "", ""},
      {"URL outside the group", "URL=https://a.example/\n[Desktop Entry]\nType=Link\n", "", ""},
      {"a Windows-1252 name's undefined bytes become blanks",
       "[Desktop Entry]\nType=Link\nName=Caf\xE9\x8D\x90"
       "Bar\x9D\nURL=https://c.example/\n",
       "https://c.example/", "Caf\xC3\xA9  Bar"},
      {"a line break escaped into the address", "[Desktop Entry]\nType=Link\nURL=https://a.example/\\nExec=x\n", "",
       ""},
  };
  for (const auto& c : cases) {
    const ShortcutContent content = ReadDesktopLink(c.bytes);
    EXPECT_EQ(content.address, c.address) << c.what << ": " << content.problem;
    if (c.address.empty()) {
      EXPECT_FALSE(content.problem.empty()) << c.what;
    } else {
      EXPECT_EQ(content.name, c.name) << c.what;
    }
  }
}

TEST(WriteInternetShortcut, WritesTheTwoLinesAndReadsBack) {
  EXPECT_EQ(WriteInternetShortcut("https://a.example/?q=1&r=2"),
            "[InternetShortcut]\r\nURL=https://a.example/?q=1&r=2\r\n");
  // These hold characters with a meaning in the file format, such as ; = [ and quotes. The reader
  // takes one pair of quotes off a value, so an address with quotes of its own comes back whole
  // only if the writer does more than copy it.
  for (const std::string address :
       {"https://a.example/", "http://www.m\xC3\xBCller-caf\xC3\xA9.example/", "https://x.example/;a=[b]",
        "mailto:someone@example.org", "\"https://quoted.example/\""}) {
    const auto bytes = WriteInternetShortcut(address);
    ASSERT_TRUE(bytes) << address;
    EXPECT_EQ(InternetShortcutAddress(*bytes), address);
  }
}

TEST(WriteInternetShortcut, RefusesWhatWouldAddLinesToTheFile) {
  // A line end in the address would close the URL line and let the rest stand as a key of its own,
  // here IconFile. An empty address and one with a NUL are refused as well; the NUL needs the
  // length 3 to be part of the string.
  for (const std::string& address : {std::string(), std::string("https://a.example/\r\nIconFile=evil"),
                                     std::string("https://a.example/\n"), std::string("a\0b", 3)})
    EXPECT_FALSE(WriteInternetShortcut(address)) << address;
}

TEST(DecodeShortcutText, FallsBackToWindows1252ForInvalidUtf8) {
  // When a sequence is not valid UTF-8, its bytes are decoded one by one: ED A0 80 gives three
  // characters, the last of them the euro sign for 0x80. In the last row, FF FE 61 00 62 holds the
  // mark, the letter a and half a unit, which becomes the replacement character. That literal is
  // split so that the letter a does not join the escape \xFE.
  const struct {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"ASCII stays", "abc", "abc"},
      {"valid UTF-8 stays", "\xC3\xA9\xF0\x9F\x9A\x80", "\xC3\xA9\xF0\x9F\x9A\x80"},
      {"overlong form is not UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"encoded surrogate is not UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"cut sequence at the end", "a\xC3", "a\xC3\x83"},
      {"the five undefined cp1252 bytes are kept, as the data file keeps them", "\x81\x8D\x8F\x90\x9D",
       "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"quotes and dashes of 0x80..0x9F", "\x93\x94\x96\x97\x8C",
       "\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x93\xE2\x80\x94\xC5\x92"},
      {"odd byte after UTF-16",
       std::string("\xFF\xFE"
                   "a\0b",
                   5),
       "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeShortcutText(c.bytes), c.text) << c.what;
}

}  // namespace
}  // namespace linkshelf
