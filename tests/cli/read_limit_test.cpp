// Every reader of the data file holds to the one size limit: a file at the
// limit opens in the window, in Find, in print and on the command line, and
// a file one byte over it is refused by each with the same reason. A small
// limit stands in for the real one, so the files stay small.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "cli/Cli.h"
#include "exchange/PrintListing.h"
#include "fakes/FakePorts.h"
#include "fakes/FakePrinter.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/dialogs/frmFindBookmark.h"
#include "forms/main/frmMain.h"
#include "store/FileIO.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kLimit = 64 * 1024;

// A data file of exactly `size` bytes: one category and one bookmark, then a
// line of filler (not a record, so no reader lists it).
std::string DataOfSize(std::size_t size) {
  std::string bytes = "News?>>\r\nLinks-\r\nNews>>Harbour Timetables>http://h.example/>>>1/1/99>>>>\r\n";
  bytes.append(size - bytes.size() - 2, 'x');
  return bytes + "\r\n";
}

// What a reader made of the file: whether it showed the bookmark, and the
// message it gave (empty for none).
struct Outcome {
  bool shown = false;
  std::string message;
};

struct Program : fakes::FakeProgramPorts {
  fakes::TempDir dir;
  fs::path data = dir.path() / "Bookmarks.bkm";
  bool named = NameTheFile();
  frmMain main{Ports()};
  bool NameTheFile() {
    settings.Set("Settings", "Directory", dir.path().string());
    settings.Set("Settings", "BookmarkFile", "/Bookmarks.bkm");
    return true;
  }
  std::string Message() const { return dialogs.messages.empty() ? "" : dialogs.messages.front().text; }
};

Outcome OpenInWindow(Program& p) {
  p.main.Form_Load({});
  return {p.main.browser.Slot(1).caption == "News", p.Message()};
}

Outcome SearchInFind(Program& p) {
  p.main.dataFile.SetPath(p.data);
  frmFindBookmark find(p.main.registry, p.main.dataFile, p.dialogs, p.shell);
  find.Form_Load();
  find.txtSrchString.caption = "Harbour";
  find.cmdSearch_Click();
  bool found = false;
  for (const auto& entry : find.entries) found = found || entry.name() == "Harbour Timetables";
  return {found, p.Message()};
}

Outcome Print(Program& p) {
  p.main.dataFile.SetPath(p.data);
  fakes::RecordingPrinter printer;
  fakes::ScriptedPrompts prompts;
  fakes::NoProgress progress;
  PrintBookmarks(p.main.dataFile, p.dialogs, printer, prompts, progress);
  bool printed = false;
  for (const auto& call : printer.calls) printed = printed || call == "|Harbour Timetables";
  // Printing says it has started; only a refusal counts here.
  return {printed, p.Message() == kPrintedMessage ? "" : p.Message()};
}

Outcome ListOnTheCommandLine(Program& p) {
  std::ostringstream out, err;
  const int status = cli::Run({"--file", p.data.string(), "list"}, out, err);
  return {status == 0 && out.str().find("Harbour Timetables") != std::string::npos, err.str()};
}

TEST(ReadLimit, EveryReaderOpensAFileAtTheLimitAndRefusesOneByteMore) {
  const ReadLimitForTests limit(kLimit);
  const std::string reason = "it is larger than 64 KiB, the most Linkshelf reads from one file";
  const struct {
    const char* reader;
    std::function<Outcome(Program&)> read;
  } readers[] = {
      {"the window", OpenInWindow},
      {"Find", SearchInFind},
      {"print", Print},
      {"the command line", ListOnTheCommandLine},
  };
  for (const auto& r : readers) {
    for (const std::uintmax_t size : {kLimit, kLimit + 1}) {
      SCOPED_TRACE(std::string(r.reader) + ", " + std::to_string(size) + " bytes");
      Program p;
      testing_support::WriteFile(p.data, DataOfSize(size));
      const Outcome outcome = r.read(p);
      if (size <= kLimit) {
        EXPECT_TRUE(outcome.shown);
        EXPECT_EQ(outcome.message, "");
      } else {
        EXPECT_FALSE(outcome.shown);
        EXPECT_NE(outcome.message.find("Linkshelf could not read the bookmark file " + p.data.string() + ": " + reason),
                  std::string::npos)
            << outcome.message;
      }
      EXPECT_EQ(fs::file_size(p.data), size) << "a reader changed the file";
    }
  }
}

}  // namespace
}  // namespace linkshelf
