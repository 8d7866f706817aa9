#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "store/BatchWriter.h"
#include "store/TextEncoding.h"

namespace linkshelf {
namespace {

TEST(TextEncoding, TellsWellFormedUtf8FromTheRest) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"ASCII longer than a word", "News?>>\r\nLinks-\r\nNews>>P>A>>>1>>>>\r\n", true},
      {"two, three and four bytes", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x96", true},
      {"a Windows-1252 e acute", "Caf\xE9?>>", false},
      {"a stray continuation byte", "a\x80z", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut off at the end", "long enough text \xE2\x82", false},
      {"a Windows-1252 byte deep in a long ASCII run", std::string(70, 'a') + "\xE9" + std::string(40, 'b'), false},
      {"UTF-8 deep in a long ASCII run", std::string(70, 'a') + "\xC3\xA9" + std::string(40, 'b'), true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.what;
  // A byte beyond ASCII in every quarter of the blocks the ASCII runs are
  // skipped in, and in what is left after them.
  for (const std::size_t at : {0, 15, 16, 31, 47, 63, 64, 95, 127, 150, 197}) {
    std::string stray(200, 'a');
    stray[at] = '\xE9';
    EXPECT_FALSE(IsValidUtf8(stray)) << "at " << at;
    std::string accent(200, 'a');
    accent.replace(at, 2, "\xC3\xA9");
    EXPECT_TRUE(IsValidUtf8(accent)) << "at " << at;
  }
}

TEST(TextEncoding, Windows1252RoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = DecodeWindows1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(EncodeUtf8ToWindows1252(utf8), all);
  EXPECT_TRUE(FitsWindows1252(utf8));
  EXPECT_EQ(DecodeWindows1252ToUtf8("Caf\xE9 \x80 \x93q\x94"), "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D");
}

TEST(TextEncoding, RefusesWhatTheCodePageCannotHold) {
  // FitsWindows1252 answers as the encoder does, also after ASCII.
  for (const std::string_view text : {"\xCE\xA9", "\xE6\x97\xA5", "\xE9", "plain text, then \xCE\xA9"}) {
    EXPECT_EQ(EncodeUtf8ToWindows1252(text), std::nullopt) << text;
    EXPECT_FALSE(FitsWindows1252(text)) << text;
  }
  EXPECT_TRUE(FitsWindows1252("plain text, then \xE2\x82\xAC"));  // the euro sign has a byte
}

// A file written on Windows: every byte viewed or picked goes back as it
// came, and new text is written in the file's code page.
TEST(TextEncoding, AWindows1252FileStaysWindows1252) {
  fakes::DataFileFixture f;
  const std::string file = "Caf\xE9?>>\r\nLinks-\r\nCaf\xE9>>Cr\xEApes>A>>>1/1/99>>>>\r\n";
  f.Write(file);
  const ReadResult read = f.file.Read();
  EXPECT_EQ(read.bytes, DecodeWindows1252ToUtf8(file));
  EXPECT_EQ(f.file.Encoding(), FileEncoding::Windows1252);

  // The category as the views show it (UTF-8) is the category of the file.
  Record record{"Caf\xC3\xA9", "Th\xC3\xA9", "B", "", "", "12/24/98"};
  EXPECT_EQ(AddBookmarks(f.file, {record}).status, BatchStatus::Written);
  EXPECT_EQ(f.Content(), file + "Caf\xE9>>Th\xE9>B>>>12/24/98>>>>\r\n");

  // A bookmark the code page cannot hold is refused on its own (the batch's
  // summary tells it); the file is not touched.
  const std::string before = f.Content();
  record.name = "\xCE\xA9mega";
  const BatchResult refused = AddBookmarks(f.file, {record});
  EXPECT_EQ(refused.status, BatchStatus::NothingToWrite);
  EXPECT_EQ(refused.outcomes, (std::vector<AddOutcome>{{AddStatus::Refused, kCodePageRefusal}}));
  EXPECT_EQ(f.Content(), before);
  EXPECT_TRUE(f.dialogs.messages.empty());
  // Written some other way, such text is still refused, naming the file.
  ASSERT_FALSE(f.file.Rewrite(f.file.Read().bytes + "\xCE\xA9"));
  EXPECT_EQ(f.Content(), before);
  ASSERT_EQ(f.dialogs.messages.size(), 1u);
  EXPECT_NE(f.dialogs.messages[0].text.find("Windows-1252"), std::string::npos);
  EXPECT_NE(f.dialogs.messages[0].text.find(f.path().string()), std::string::npos);
}

TEST(TextEncoding, AUtf8FileStaysUtf8) {
  fakes::DataFileFixture f;
  const std::string file = "Caf\xC3\xA9?>>\r\nLinks-\r\n";
  f.Write(file);
  EXPECT_EQ(AddBookmarks(f.file, {{"Caf\xC3\xA9", "\xCE\xA9", "B", "", "", "1"}}).status, BatchStatus::Written);
  EXPECT_EQ(f.file.Encoding(), FileEncoding::Utf8);
  EXPECT_EQ(f.Content(), file + "Caf\xC3\xA9>>\xCE\xA9>B>>>1>>>>\r\n");

  // Bytes that are not UTF-8 would turn the whole file into one read as
  // Windows-1252: refused, with a message naming the file.
  const std::string before = f.Content();
  for (const std::string stray : {"\xE9", "\xC3", "\xED\xA0\x80", "\xC0\xAF"}) {
    f.dialogs.messages.clear();
    EXPECT_FALSE(f.file.Rewrite(before + "Caf\xC3\xA9>>Th" + stray + ">B>>>1>>>>\r\n"));
    EXPECT_EQ(f.Content(), before);
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_NE(f.dialogs.messages[0].text.find("UTF-8"), std::string::npos) << f.dialogs.messages[0].text;
    EXPECT_NE(f.dialogs.messages[0].text.find(f.path().string()), std::string::npos);
  }
}

}  // namespace
}  // namespace linkshelf
