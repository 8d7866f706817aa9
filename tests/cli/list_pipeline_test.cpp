// `linkshelf list` of a file read in pieces whose rows are made on other
// threads must print, refuse and fail exactly as the one-thread reading of
// the same file, wherever the pieces happen to cut it: inside a line, between
// a CR and its LF, inside a UTF-8 sequence, around the divider, with lines
// longer than several pieces.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/ListPipeline.h"
#include "fakes/FakePorts.h"
#include "support/Files.h"

namespace linkshelf::cli {
namespace {

// Runs the list command in this process over a temporary file, first with a default shape to get
// the expected result, then with 21 pairings of worker count and piece size, and compares status,
// output and error text. The texts are hand-written cases and random mixtures of fragments, each
// written to the same path before its runs. A second test calls ListInPieces directly, with a
// taker that fails the test if rows reach it, to check when the function declines a file.
struct Ran {
  int status;
  std::string out, err;
};

Ran List(const std::string& file, const PipelineShape& shape) {
  // A named local rather than a temporary, so that it is still alive while Run executes below.
  const ListShapeForTests forced(shape);
  std::ostringstream out, err;
  const int status = Run({"--file", file, "list"}, out, err);
  return {status, out.str(), err.str()};
}

std::string Records(int count, const std::string& name, const std::string& lineEnd) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text +=
        "Web>>" + name + std::to_string(i) + ">http://e.example/" + std::to_string(i) + ">d\tx>>1/1/99>>>>" + lineEnd;
  return text;
}

// Text of every line ending and kind of record, random bytes included.
std::string RandomText(std::mt19937& random) {
  // Fragments are joined without regard to sense, so a CR may meet a LF drawn after it, and a lone
  // \xC3 or \xE9 may stand before anything. The run of 70 w's is longer than a 64-byte piece.
  static const std::vector<std::string> parts = {"Web>>a>http://a/>>>1/1/99>>>>",
                                                 "Web?>>",
                                                 "Links-",
                                                 "\r\n",
                                                 "\r",
                                                 "\n",
                                                 ">",
                                                 ">>",
                                                 "\t",
                                                 "caf\xC3\xA9",
                                                 "\xE9",
                                                 "\xC3",
                                                 std::string(70, 'w'),
                                                 "x>y>z"};
  std::string text;
  const int count = std::uniform_int_distribution<int>(0, 120)(random);
  for (int i = 0; i < count; ++i)
    text += parts[std::uniform_int_distribution<std::size_t>(0, parts.size() - 1)(random)];
  return text;
}

TEST(ListInPieces, ListsAsTheOneThreadReadingWhereverThePiecesCut) {
  const std::string head = "Web?>>\r\nNews?>>\r\nLinks-\r\n";
  struct Case {
    const char* what;
    std::string text;
  };
  // In the cases with 60 plain records first, the head and those records take 25 + 2740 = 2765
  // bytes. With 1000-byte pieces the first two are therefore pure ASCII, and the bytes that tell
  // the encoding come only later.
  std::vector<Case> cases = {
      {"an empty file", ""},
      {"records in CR LF lines", head + Records(40, "n", "\r\n")},
      {"records in CR lines", head + Records(40, "n", "\r")},
      {"no line end at the end", head + "Web>>a>http://a/>>>1/1/99>>>>"},
      {"a CR last", head + Records(3, "n", "\r\n") + "\r"},
      {"UTF-8 throughout", head + Records(40, "caf\xC3\xA9", "\r\n")},
      {"UTF-8 only at the end", head + Records(60, "n", "\r\n") + Records(2, "caf\xC3\xA9", "\r\n")},
      {"Windows-1252 after many ASCII records", head + Records(60, "n", "\r\n") + Records(2, "caf\xE9", "\r\n")},
      {"Windows-1252 in the first record", head + Records(2, "caf\xE9", "\r\n") + Records(60, "n", "\r\n")},
      {"the divider after a long run of categories",
       [] {
         // Ten lines of 7 bytes and seventy of 8 make 630 bytes, so with 64-byte pieces nine whole
         // pieces pass before the one that holds the divider.
         std::string categories;
         for (int i = 0; i < 80; ++i) categories += "C" + std::to_string(i) + "?>>\r\n";
         return categories;
       }() +
           "Links-\r\n" + Records(40, "n", "\r\n")},
      {"no divider", Records(20, "n", "\r\n")},
      {"the divider first", "Links-\r\n" + Records(20, "n", "\r\n")},
      {"a record longer than many pieces",
       head + "Web>>" + std::string(3000, 'n') + ">http://a/>>>1/1/99>>>>\r\n" + Records(5, "n", "\r\n")},
      {"unusual records",
       head + "A>>b>c\r\nWeb>>a>b>c>d>e>f>>>>\r\n>>\r\nWeb>>a>http://a/>>>1/1/99>>>>x\r\n" + Records(5, "n", "\n")},
  };
  std::mt19937 random(20261225u);
  for (int i = 0; i < 40; ++i) cases.push_back({"random text", RandomText(random)});

  fakes::TempDir dir;
  const std::string file = (dir.path() / "Bookmarks.bkm").string();
  for (const Case& c : cases) {
    testing_support::WriteFile(file, c.text);
    const Ran alone = List(file, {});
    for (const unsigned workers : {1u, 2u, 3u}) {
      // Pieces of 1 to 3 bytes cut inside each CR LF and each two-byte é somewhere. At 65536 bytes
      // every text here fits in one piece, the longest random one being 120 * 70 = 8400 bytes.
      for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64},
                                      std::size_t{1000}, std::size_t{1} << 16}) {
        const Ran ran = List(file, {workers, piece, 0});
        const std::string where = std::string(c.what) + ", " + std::to_string(workers) + " threads, pieces of " +
                                  std::to_string(piece) + " bytes";
        EXPECT_EQ(ran.status, alone.status) << where;
        // Compared inside EXPECT_TRUE so that a failure prints both listings as plain text, one
        // after the other, instead of as escaped strings.
        EXPECT_TRUE(ran.out == alone.out) << where << "\n" << ran.out << "\n--- one thread:\n" << alone.out;
        EXPECT_EQ(ran.err, alone.err) << where;
      }
    }
  }
}

// The one-thread reading takes small files and the files no thread can be
// had for; the shape for a machine of one processor has no threads.
TEST(ListInPieces, LeavesASmallFileToTheOneThreadReading) {
  fakes::TempDir dir;
  const std::string file = (dir.path() / "Bookmarks.bkm").string();
  testing_support::WriteFile(file, "Links-\r\n" + Records(3, "n", "\r\n"));
  struct Taker final : PieceRowsTaker {
    bool Take(std::string_view, const std::vector<FedRows>&, bool) override {
      ADD_FAILURE() << "rows made on other threads";
      return true;
    }
  } taker;
  bool refused = true;
  // Each call has one ground for declining. Here there are two workers, but the file of 140 bytes
  // is far below the 1 << 20 given as the third value; in the next call that value is 0, but there
  // are no workers.
  EXPECT_FALSE(ListInPieces(file, {2, 1u << 16, 1u << 20}, taker, refused));
  EXPECT_FALSE(ListInPieces(file, {0, 1u << 16, 0}, taker, refused));
}

}  // namespace
}  // namespace linkshelf::cli
