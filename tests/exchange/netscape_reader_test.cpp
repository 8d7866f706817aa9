// The reader on small files, each showing one shape or one fault.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "exchange/NetscapeReader.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

using Triples = std::vector<std::vector<std::string>>;

// The fields most shape tests compare, in the order category, name, address; folders, skipped
// items and dates are left out.
Triples Read(std::string_view html) {
  Triples out;
  // The loop's range is a member of a temporary import, which keeps the whole import alive until
  // the loop ends. The three texts are views into it, so they are copied into strings before that.
  for (const auto& b : ReadNetscapeBookmarks(html).bookmarks)
    out.push_back({std::string(b.category), std::string(b.name), std::string(b.address)});
  return out;
}

struct ShapeCase {
  // Also becomes the test's name through TestNameOf, so two rows must not differ in punctuation
  // alone.
  const char* what;
  std::string html;
  Triples expected;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.what; }

// Test names may hold letters, digits and underscores, so other characters turn into underscores:
// "no H1: the title" becomes no_H1__the_title.
std::string TestNameOf(std::string_view what) {
  std::string name;
  // The cast matters: isalnum is undefined for a negative char, which a byte above 7F can be.
  for (const char c : what) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name;
}

class ReaderShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ReaderShape, Reads) { EXPECT_EQ(Read(GetParam().html), GetParam().expected) << GetParam().what; }

// A heading names the list that opens next, and an anchor belongs to the innermost named list
// still open. In the row with Outer and Inner, a falls to Inner, b to Outer once Inner's list has
// closed, and c to the root. The root takes its name from the H1, else the title, else
// "Bookmarks". In names, runs of blanks and breaks become one blank and other controls vanish;
// addresses lose their breaks and tabs, while a zero byte inside becomes %00.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ReaderShape,
    ::testing::Values(
        // Our own export's shape reads as it always did: folder lines at column 0.
        ShapeCase{"own export shape",
                  "<HTML>\r\n<H1>Bookmarks</H1>\r\n<DL>\r\n<H3 FOLDED>News</H3>\r\n<DL>\r\n"
                  "<DT><A HREF=\"https://a.example/\">Daily</A></DT>\r\n</DL>\r\n"
                  "<H3 FOLDED>Search</H3>\r\n<DL>\r\n<DT><A HREF=\"https://b.example/\">Finder</A></DT>\r\n</DL>\r\n"
                  "</DL>\r\n</HTML>\r\n",
                  {{"News", "Daily", "https://a.example/"}, {"Search", "Finder", "https://b.example/"}}},
        ShapeCase{"outside every folder: the H1 names the root",
                  "<TITLE>T</TITLE><H1>Menu</H1><DL><DT><A HREF=\"u\">n</A></DL>",
                  {{"Menu", "n", "u"}}},
        ShapeCase{"no H1: the title", "<TITLE>T</TITLE><DL><DT><A HREF=\"u\">n</A></DL>", {{"T", "n", "u"}}},
        ShapeCase{"neither", "<DL><DT><A HREF=\"u\">n</A></DL>", {{"Bookmarks", "n", "u"}}},
        ShapeCase{"outer folder again after the inner one closes",
                  "<DL><DT><H3>Outer</H3><DL><DT><H3>Inner</H3><DL><DT><A HREF=\"1\">a</A></DL>"
                  "<DT><A HREF=\"2\">b</A></DL><DT><A HREF=\"3\">c</A></DL>",
                  {{"Inner", "a", "1"}, {"Outer", "b", "2"}, {"Bookmarks", "c", "3"}}},
        ShapeCase{"surplus closers before and after",
                  "</DL></dl><DL><H3>F</H3><DL></DL></DL></DL><A HREF=\"u\">n</A>",
                  {{"Bookmarks", "n", "u"}}},
        ShapeCase{"a nameless folder leaves its bookmarks in the folder around it",
                  "<DL><H3>Outer</H3><DL><H3>  </H3><DL><A HREF=\"u\">n</A></DL></DL></DL>",
                  {{"Outer", "n", "u"}}},
        ShapeCase{"a heading not followed by its list names no folder",
                  "<DL><H3>Outer</H3><DL><H3>Lonely</H3><A HREF=\"u\">n</A></DL></DL>",
                  {{"Outer", "n", "u"}}},
        ShapeCase{"empty and blank names take the address",
                  "<A HREF=\"https://e.example/\"></A><A HREF=\"https://b.example/\"> \t\r\n&#10; </A>",
                  {{"Bookmarks", "https://e.example/", "https://e.example/"},
                   {"Bookmarks", "https://b.example/", "https://b.example/"}}},
        ShapeCase{"entities in names and addresses; a raw & stays",
                  "<A HREF=\"https://x/?a=1&amp;b=2&c=3\">Tom &amp; Jerry &lt;3 &quot;q&quot; &#39;s&#x27;</A>",
                  {{"Bookmarks", "Tom & Jerry <3 \"q\" 's'", "https://x/?a=1&b=2&c=3"}}},
        ShapeCase{"controls and breaks in names and addresses",
                  std::string("<A HREF=\" https://x/a&#10;b\tc\r\nd") + '\0' + "e \">a\r\n  b&#13;&#10;c" + '\0' +
                      "d&#1;</A>",
                  {{"Bookmarks", "a b cd", "https://x/abcd%00e"}}},
        ShapeCase{"the anchor text ends at the next item without </A>",
                  "<DL><DT><A HREF=\"1\">one\n<DT><A HREF=\"2\">two</A></DL>",
                  {{"Bookmarks", "one", "1"}, {"Bookmarks", "two", "2"}}},
        ShapeCase{"markup inside a name is passed over, a stray < is text",
                  "<A HREF=\"u\"><b>bold</b> a < b</A>",
                  {{"Bookmarks", "bold a < b", "u"}}},
        ShapeCase{
            "quoting: double, single, none, spaced, the first HREF wins",
            "<A HREF='s'>1</A><A href=n>2</A><A HREF = \"d\" >3</A><A HREF=\"first\" HREF=\"second\">4</A>",
            {{"Bookmarks", "1", "s"}, {"Bookmarks", "2", "n"}, {"Bookmarks", "3", "d"}, {"Bookmarks", "4", "first"}}},
        ShapeCase{"comments, an empty comment, a declaration",
                  "<!DOCTYPE x><!-->"
                  "<A HREF=\"1\">a</A><!-- <A HREF=\"no\">x</A> --><? pi ?><A HREF=\"2\">b</A>",
                  {{"Bookmarks", "a", "1"}, {"Bookmarks", "b", "2"}}},
        ShapeCase{"a comment that never ends hides the rest",
                  "<A HREF=\"1\">a</A><!-- <A HREF=\"2\">b</A>",
                  {{"Bookmarks", "a", "1"}}},
        ShapeCase{
            "a tag the file never closes is dropped", "<A HREF=\"1\">a</A><A HREF=\"2", {{"Bookmarks", "a", "1"}}},
        ShapeCase{"a name that runs to the end of the file", "<A HREF=\"1\">a", {{"Bookmarks", "a", "1"}}}),
    [](const auto& info) { return TestNameOf(info.param.what); });

TEST(NetscapeReader, PassesOverQueriesAndAnchorsWithoutAddressSayingWhy) {
  // All four anchors sit in folder Bar: a query address, no HREF, an HREF of blanks, and one good
  // address.
  const auto result = ReadNetscapeBookmarks(
      "<DL><H3>Bar</H3><DL><A HREF=\"place:sort=8\">Most Visited</A><A NAME=\"x\">no href</A>"
      "<A HREF=\"  \">blank</A><A HREF=\"https://k/\">kept</A></DL></DL>");
  ASSERT_EQ(result.bookmarks.size(), 1u);
  EXPECT_EQ(result.bookmarks[0].name, "kept");
  ASSERT_EQ(result.skipped.size(), 3u);
  EXPECT_EQ(result.skipped[0].reason, kSkippedQuery);
  EXPECT_EQ(result.skipped[0].category, "Bar");
  EXPECT_EQ(result.skipped[0].name, "Most Visited");
  EXPECT_EQ(result.skipped[1].reason, kSkippedNoAddress);
  EXPECT_EQ(result.skipped[1].name, "no href");
  EXPECT_EQ(result.skipped[2].reason, kSkippedNoAddress);
}

TEST(NetscapeReader, KeepsOnlyPlausibleAddDates) {
  struct Case {
    // Whole attribute as written in the tag, quotes included; an empty one leaves the tag without
    // a date.
    const char* attribute;
    const char* expected;
  };
  // The value is trimmed and must then be digits alone, above zero and at most 253402300799; one
  // more gives an empty date. Leading zeros go, so 0042 becomes 42, and a number too long for 64
  // bits is refused instead of wrapping round.
  for (const Case& c :
       {Case{"ADD_DATE=\"1600000000\"", "1600000000"}, Case{"add_date=' 42 '", "42"}, Case{"ADD_DATE=\"0\"", ""},
        Case{"ADD_DATE=\"-1\"", ""}, Case{"ADD_DATE=\"abc\"", ""}, Case{"ADD_DATE=\"99999999999999999999999\"", ""},
        Case{"ADD_DATE=\"253402300800\"", ""}, Case{"ADD_DATE=\"253402300799\"", "253402300799"},
        Case{"ADD_DATE=\"0042\"", "42"}, Case{"ADD_DATE=\"4 2\"", ""}, Case{"", ""}}) {
    const auto result = ReadNetscapeBookmarks(std::string("<A HREF=\"u\" ") + c.attribute + ">n</A>");
    ASSERT_EQ(result.bookmarks.size(), 1u) << c.attribute;
    EXPECT_EQ(result.bookmarks[0].addDate, c.expected) << c.attribute;
  }
}

TEST(NetscapeReader, ChoosesTheEncodingFromMarkDeclarationOrContent) {
  struct Case {
    const char* what;
    std::string html;
    SourceEncoding encoding;
    std::string name;
  };
  const std::string body = "<A HREF=\"u\">caf\xC3\xA9 \x80</A>";  // UTF-8 é, then a byte UTF-8 cannot hold
  const std::string validBody = "<A HREF=\"u\">caf\xC3\xA9</A>";
  // The order of precedence is byte-order mark, then a known declared charset, then the content:
  // valid UTF-8 is taken as such, other bytes as Windows-1252. Where the declaration wins over
  // valid UTF-8, the bytes C3 A9 are read as two characters, Ã and ©, and come out as C3 83 C2 A9.
  for (const Case& c : {
           Case{"valid UTF-8 without declaration", validBody, SourceEncoding::Utf8, "caf\xC3\xA9"},
           Case{"invalid UTF-8 without declaration", "<A HREF=\"u\">caf\xE9 \x80</A>", SourceEncoding::Windows1252,
                "caf\xC3\xA9 \xE2\x82\xAC"},
           Case{"the declaration wins over valid UTF-8",
                "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">" + validBody,
                SourceEncoding::Windows1252, "caf\xC3\x83\xC2\xA9"},
           Case{"ISO-8859-1 is read as its superset", "<meta charset='ISO-8859-1'><A HREF=\"u\">\x80</A>",
                SourceEncoding::Windows1252, "\xE2\x82\xAC"},
           Case{"declared UTF-8 with bad bytes: replacement characters", "<meta charset=utf-8>" + body,
                SourceEncoding::Utf8, "caf\xC3\xA9 \xEF\xBF\xBD"},
           Case{"a byte-order mark wins over the declaration", "\xEF\xBB\xBF<meta charset=windows-1252>" + validBody,
                SourceEncoding::Utf8, "caf\xC3\xA9"},
           Case{"an unknown label falls back to the content", "<meta charset=\"x-unheard-of\">" + validBody,
                SourceEncoding::Utf8, "caf\xC3\xA9"},
       }) {
    const auto result = ReadNetscapeBookmarks(c.html);
    EXPECT_EQ(result.encoding, c.encoding) << c.what;
    ASSERT_EQ(result.bookmarks.size(), 1u) << c.what;
    EXPECT_EQ(result.bookmarks[0].name, c.name) << c.what;
  }
}

TEST(NetscapeReader, CutsHugeFolderNamesAtACharacterBoundary) {
  std::string heading;
  for (int i = 0; i < 1000; ++i) heading += "\xC3\xA9";  // two bytes each: the cut falls inside one at odd limits
  // The one-byte x moves the two-byte letters to odd offsets: they end at lengths 3, 5, 7 and so
  // on, so a cut at an even limit would split one. The heading is 2001 bytes long.
  heading = "x" + heading;
  const auto result = ReadNetscapeBookmarks("<DL><H3>" + heading + "</H3><DL><A HREF=\"u\">n</A></DL></DL>");
  ASSERT_EQ(result.bookmarks.size(), 1u);
  const std::string_view category = result.bookmarks[0].category;
  EXPECT_LE(category.size(), kMaxFolderNameBytes);
  // At most one byte may be given up to reach a boundary, so the name is not cut shorter than it
  // needs to be.
  EXPECT_GE(category.size(), kMaxFolderNameBytes - 1);
  EXPECT_EQ(heading.compare(0, category.size(), category), 0);
  EXPECT_NE(static_cast<unsigned char>(category.back()), 0xC3);  // no half character at the end
}

TEST(NetscapeReader, ListsEveryFolderOnceInDocumentOrder) {
  const auto result = ReadNetscapeBookmarks(
      "<DL><H3>B</H3><DL><H3>Empty</H3><DL></DL></DL><H3>A</H3><DL><A HREF=\"u\">n</A></DL>"
      "<H3>B</H3><DL></DL></DL>");
  // B comes twice and is listed at its first place; Empty is listed though it holds no bookmark.
  EXPECT_EQ(result.folders, (std::vector<std::string>{"B", "Empty", "A"}));
}

// The bookmarks' texts are views into the import: they must stay valid when
// the bytes read are gone and the import has moved, whether they point into
// the document (a short one too), into names cleaned on the side, or into a
// name larger than the side store's blocks.
TEST(NetscapeReader, TheTextsLiveAsLongAsTheImportWherever) {
  const std::string huge(3 * 1024 * 1024, 'h');
  // The rows take their texts from different places: unchanged bytes of the document, names and
  // addresses with references or blanks to clean, an empty name that falls back to its address w,
  // and a 3 MiB name that the reference at its end forces into a cleaned copy.
  const std::vector<std::pair<std::string, Triples>> cases = {
      {"<A HREF=u>n</A>", {{"Bookmarks", "n", "u"}}},
      {"<H3>F &amp; G</H3><DL><A HREF=\" u&amp;v \">  a   b </A><A HREF=w ADD_DATE=7></A></DL>",
       {{"F & G", "a b", "u&v"}, {"F & G", "w", "w"}}},
      {"<H1>Top</H1><A HREF=\"x\">" + huge + "&#33;</A><A HREF=y>" + huge + "</A>",
       {{"Top", huge + "!", "x"}, {"Top", huge, "y"}}},
  };
  for (const auto& [html, expected] : cases) {
    NetscapeImport moved;
    {
      std::string bytes = html;
      NetscapeImport read = ReadNetscapeBookmarks(std::move(bytes));
      // Overwrites the caller's string, so a view still pointing into it would show # signs.
      // Assigning to a string that has been moved from is allowed.
      bytes.assign(html.size(), '#');
      // A short std::string usually keeps its characters inside the object, so views into one held
      // directly by the import would dangle after this move; the one-line document tests that.
      moved = std::move(read);
    }
    Triples got;
    for (const auto& b : moved.bookmarks)
      got.push_back({std::string(b.category), std::string(b.name), std::string(b.address)});
    // Prints just the beginning of the document, as the last row runs to megabytes.
    EXPECT_EQ(got, expected) << html.substr(0, 60);
  }
}

// A reader that recursed per level would overflow its stack long before this.
TEST(NetscapeReader, SurvivesAHundredThousandNestedFolders) {
  constexpr int kDepth = 100000;
  std::string html = "<DL>";
  for (int i = 1; i <= kDepth; ++i) html += "<DT><H3>L" + std::to_string(i) + "</H3><DL><p>";
  html += "<DT><A HREF=\"https://bottom/\">bottom</A>";
  // Closes 50000 of the 100000 lists, which leaves L50000 innermost for the middle bookmark.
  for (int i = 0; i < kDepth / 2; ++i) html += "</DL><p>";
  html += "<DT><A HREF=\"https://middle/\">middle</A>";
  // The other 50000 close here and five closers are left with no list to close. They must be
  // ignored and not count against the lists opened later.
  for (int i = 0; i < kDepth / 2 + 5; ++i) html += "</DL>";  // five surplus
  html += "<DT><A HREF=\"https://after/\">after</A>";
  // And as deep again without headings.
  for (int i = 0; i < kDepth; ++i) html += "<DL>";
  html += "<A HREF=\"https://bare/\">bare</A>";

  const auto result = ReadNetscapeBookmarks(html);
  EXPECT_EQ(Triples({{"L100000", "bottom", "https://bottom/"},
                     {"L50000", "middle", "https://middle/"},
                     {"Bookmarks", "after", "https://after/"},
                     {"Bookmarks", "bare", "https://bare/"}}),
            [&] {
              Triples t;
              for (const auto& b : result.bookmarks)
                t.push_back({std::string(b.category), std::string(b.name), std::string(b.address)});
              return t;
            }());
  // The names L1 to L100000 are distinct, and the unnamed lists add no folder.
  EXPECT_EQ(result.folders.size(), static_cast<std::size_t>(kDepth));
}

// Everything an import holds, as one text to compare.
std::string Dump(const NetscapeImport& import) {
  // The lists are written in their own order, so two imports with the same items in a different
  // order give different texts.
  std::ostringstream out;
  out << "root " << import.rootCategory << " encoding " << static_cast<int>(import.encoding) << "\n";
  for (const auto& b : import.bookmarks)
    out << "[" << b.category << "|" << b.name << "|" << b.address << "|" << b.addDate << "]\n";
  for (const auto& f : import.folders) out << "folder " << f << "\n";
  for (const auto& s : import.skipped)
    out << "skipped " << s.category << "|" << s.name << "|" << s.address << "|" << s.reason << "\n";
  return out.str();
}

// Read from a file, the bytes are scanned piece by piece as they come in:
// whichever byte a piece ends at (inside a tag, a quote, a comment, a
// character, a byte-order mark or the head that names the charset), the
// import is the one the whole bytes give.
TEST(NetscapeReader, AFileReadInPiecesGivesWhatItsWholeBytesGive) {
  // A long document: with 4096-byte pieces its 3000 records spread over many, so tags, references
  // and accents meet the cuts at many places.
  std::string many = "<meta charset=\"UTF-8\"><H1>Menu</H1><DL><p>";
  for (int i = 0; i < 3000; ++i)
    many += "<DT><H3>F" + std::to_string(i % 7) + "</H3><DL><p><DT><A HREF=\"https://e.example/" + std::to_string(i) +
            "?a=1&amp;b=2\" ADD_DATE=\"16000" + std::to_string(i) + "\">caf\xC3\xA9 #" + std::to_string(i) +
            "</A>\n</DL><p>";
  many += "</DL>";
  const std::string validBody = "<A HREF=\"u\">caf\xC3\xA9</A>";
  // Several short documents end or break where the scanner has to wait for more input: after a
  // lone <, in an open comment, inside a character. A piece end there must not be taken for the
  // end of the file.
  const std::vector<std::pair<const char*, std::string>> documents = {
      {"folders, references, comments, quotes holding '>', bare values",
       "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<!-- a <A HREF=\"no\">comment</A> -->\n<TITLE>T</TITLE>"
       "<DL><p><DT><H3 ADD_DATE=\"1\">News &amp; Weather</H3><DL><p>"
       "<DT><A HREF=\"https://a.example/?q=>\" ADD_DATE=1600000000 ICON='x>y'>  Daily\n  news </A>"
       "<DT><A HREF=place:sort=8>Most</A><DT><A NAME=x>none</A>"
       "<DT><A HREF='https://b.example/'>a &lt; b</A></DL><p>"
       "<DT><A HREF=\"https://c.example/\">c</A></DL>"},
      {"a comment that never ends", "<A HREF=\"1\">a</A><!-- <A HREF=\"2\">b</A>"},
      {"a tag never closed", "<A HREF=\"1\">a</A><A HREF=\"2"},
      {"a name to the end", "<A HREF=\"1\">a"},
      {"a lone '<' at the end", "<A HREF=\"1\">a<"},
      {"a '</' at the end", "<A HREF=\"1\">a</"},
      {"a '<!' at the end", "<A HREF=\"1\">a<!"},
      {"a '<!-' at the end", "<A HREF=\"1\">a<!-"},
      {"'<' that starts no tag", "<A HREF=\"1\">a < b <3 </ c</A>"},
      {"a byte-order mark", "\xEF\xBB\xBF<meta charset=windows-1252>" + validBody},
      {"Windows-1252 declared", "<META CONTENT=\"text/html; charset=windows-1252\">" + validBody},
      {"Windows-1252 declared after a long comment",
       "<!--" + std::string(5000, '-') + "--><meta charset=windows-1252>" + validBody},
      {"a byte UTF-8 cannot hold, undeclared", "<A HREF=\"u\">caf\xC3\xA9</A><A HREF=\"v\">caf\xE9</A>"},
      {"a byte UTF-8 cannot hold, declared UTF-8", "<meta charset=utf-8><A HREF=\"u\">caf\xC3\xA9 \x80</A>"},
      {"characters of three and four bytes", "<A HREF=\"u\">\xE2\x82\xAC \xF0\x9F\x93\x9A\xF0\x9F\x93\x9A</A>"},
      {"a character cut short at a piece's end",
       "<A HREF=\"u\">x\xE2\x82</A><A HREF=\"v\">v</A><A HREF=\"w\">w</A><A HREF=\"y\">y</A>"},
      {"three thousand bookmarks", many},
  };
  const auto folder = std::filesystem::temp_directory_path() /
                      ("linkshelf-reader-pieces-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  const auto path = folder / "bookmarks.html";
  for (const auto& [what, html] : documents) {
    testing_support::WriteFile(path, html);
    const std::string expected = Dump(ReadNetscapeBookmarks(html));
    // A piece of one byte puts a cut after every byte of the document.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64},
                                    std::size_t{4096}, kBookmarkFilePiece}) {
      ReadResult read;
      const NetscapeImport import = ReadNetscapeBookmarkFile(path, read, piece);
      EXPECT_EQ(read.status, ReadStatus::Ok) << what << ", pieces of " << piece;
      EXPECT_EQ(Dump(import), expected) << what << ", pieces of " << piece;
    }
  }
  std::filesystem::remove_all(folder);
}

// A large file's scan is parted in two, the second part scanned on its
// own first, not knowing which folders are open where it starts. Wherever
// the parting falls (between folders, inside one, a comment, a tag, a name,
// where surplus closers follow), the import is the one a single scan gives.
TEST(NetscapeReader, AScanPartedAnywhereGivesWhatOneScanGives) {
  // The first document has two folders of the same name, a late H1 and anchors to be skipped; the
  // second has surplus closers followed by lists left open; the third has a heading whose list
  // comes after an item tag.
  const std::vector<std::string> documents = {
      "<TITLE>T</TITLE><DL><p><DT><H3>Outer</H3><DL><p><DT><A HREF=\"1\">a</A>\n<DT><H3>Inner</H3>\n<DL><p>"
      "<DT><A HREF=\"2\" ADD_DATE=\"7\">b &amp; c</A><DT><A HREF=place:x>q</A></DL><p>\n<DT><A HREF=\"3\">d</A>"
      "<!-- <DT><A HREF=\"no\">no</A> --></DL><p><DT><A HREF=\"4\">e</A><DT><H3>Inner</H3><DL>"
      "<DT><A HREF=5>f</A></DL><DT><A NAME=x>none</A></DL><H1>Late</H1><DT><A HREF=6>g</A>",
      "<DL><DT><H3>A</H3><DL><DT><H3>B</H3><DL><DT><A HREF=1>x</A></DL></DL></DL></DL></DL><DT><A HREF=2>y</A>"
      "<DL><DT><A HREF=3>z</A><DT><H3>C</H3><DL><DT><A HREF=4>w</A>",
      "<H3>Heading</H3><DT><DL><DT><A HREF=1>a <DT> b</A><DT><A HREF=2>c</DL><DT><A HREF=3>d</A>",
  };
  for (const std::string& html : documents) {
    const std::string expected = Dump(ReadNetscapeBookmarks(html));
    // Both ends count: 0 leaves everything to the second part, and the document's size leaves it
    // nothing. In between each byte gets its turn, including the places inside a tag or a comment.
    for (std::size_t at = 0; at <= html.size(); ++at)
      EXPECT_EQ(Dump(ReadNetscapeBookmarksParted(html, at)), expected) << "parted at " << at << ": " << html;
  }
}

// A large document in memory is scanned in two halves at once, the second
// starting wherever the first has not yet come when a thread is free for
// it: in folders opened before that place and closed after it, with
// surplus closers and references, the import is the one a single scan
// gives (the parted scan with nothing after its parting), however the
// threads meet.
TEST(NetscapeReader, ADocumentScannedInHalvesGivesWhatOneScanGives) {
  std::string html = "<TITLE>T</TITLE><DL><p><DT><H3>Outer</H3><DL><p>";
  for (int i = 0; i < 4000; ++i) {
    // The references and the doubled blank must be cleaned, so both halves have texts that are not
    // plain views of the document.
    html += "<DT><H3>F" + std::to_string(i % 13) + " &amp; co</H3><DL><p><DT><A HREF=\"https://e.example/" +
            std::to_string(i) + "?a=1&amp;b=2\" ADD_DATE=\"16" + std::to_string(i) + "\">caf\xC3\xA9  #" +
            std::to_string(i) + "</A>\n";
    // Two folders of three close at once. The others pile up, so a late start falls inside folders
    // that were opened long before it.
    if (i % 3 != 0) html += "</DL><p>\n";  // every third stays open to the end
    // Comes eight times, with four closers and two anchors to be skipped; the closers reach
    // folders left open by earlier rounds.
    if (i % 500 == 499) html += "</DL></DL></DL></DL><DT><A HREF=place:x>q</A><DT><A NAME=x>none</A>";
  }
  html += "<DT><A HREF=\"https://last.example/\">last</A></DL>";
  // Halves are for large documents. If the loop above were shortened, this would fail rather than
  // let the test pass without a second half.
  ASSERT_GT(html.size(), std::size_t{256 * 1024});
  // Parted at the very end, the second part is empty and the first does all the work in one scan.
  const std::string expected = Dump(ReadNetscapeBookmarksParted(html, html.size()));
  // Where the second half starts depends on when a thread is free, so one run could miss a bad
  // meeting point; twenty give it more chances.
  for (int run = 0; run < 20; ++run) EXPECT_EQ(Dump(ReadNetscapeBookmarks(html)), expected) << "run " << run;
}

// A file that cannot be read is told of as a whole read tells it.
TEST(NetscapeReader, AFileThatCannotBeReadIsToldAsAWholeReadTellsIt) {
  const auto folder = std::filesystem::temp_directory_path() / "linkshelf-reader-unreadable";
  std::filesystem::create_directories(folder);
  // Sized but not opened (read in pieces, so not by a whole read), unless
  // the test runs with the rights to read any file.
  const auto locked = folder / "locked.html";
  testing_support::WriteFile(locked, "<A HREF=\"u\">n</A>");
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  for (const auto& path : {folder / "missing.html", folder, locked}) {
    // ReadWholeFile sets the expected status and error text, so no message is written out here.
    const ReadResult whole = ReadWholeFile(path);
    ReadResult read;
    const NetscapeImport import = ReadNetscapeBookmarkFile(path, read, 1);
    EXPECT_EQ(read.status, whole.status) << path;
    EXPECT_EQ(read.error, whole.error) << path;
    // With root's rights the locked file reads well, so for it only the agreement with the whole
    // read is asked.
    if (path != locked) {
      EXPECT_NE(read.status, ReadStatus::Ok) << path;
    }
    if (read.status != ReadStatus::Ok) {
      EXPECT_TRUE(import.bookmarks.empty()) << path;
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace linkshelf
