// One reader of a data file run once in a fresh process, with its time and
// the process's peak resident memory against the file's size: the figures
// the data file's size limit is derived from (see kMaxReadBytes).
//
//   linkshelf_peak_memory OPERATION FILE [TEXT]
//
// OPERATION: start (the main window's model loads the file, as at start-up),
// open (start, then the first category opened), find (File > Find for TEXT,
// by default a text found nowhere), print (File > Print... to a printer that
// only counts lines), add (one bookmark added through the Add dialog).
// The file is copied into a fresh folder first, so it is never changed.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "exchange/PrintListing.h"
#include "fakes/FakePorts.h"
#include "fakes/FakePrinter.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/dialogs/frmAddBookmark.h"
#include "forms/dialogs/frmFindBookmark.h"
#include "forms/main/frmMain.h"
#include "platform/linux/HeapSettings.h"
#include "store/FileIO.h"

namespace linkshelf::bench {
namespace {

namespace fs = std::filesystem;

// The resident memory's high-water mark so far, in bytes.
double PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
  return 0;
}

// Counts what a printer would lay out, keeping none of it.
class CountingPrinter final : public Printer {
 public:
  std::size_t lines = 0;
  bool HasPrinter() override { return true; }
  PrintQueue DefaultQueue() override { return {"counting", true, true, false, {}}; }
  PrintResult BeginDoc(const PrintJob&) override { return {}; }
  void SetBold(bool) override {}
  void PrintLine(std::string_view) override { ++lines; }
  int PageNumber() const override { return 1 + static_cast<int>(lines / 60); }
  PrintResult EndDoc() override { return {}; }
  void AbortDoc() override {}
  void PageSetup() override {}
};

struct Program : fakes::FakeProgramPorts {
  fakes::TempDir dir;
  bool named = NameTheFile();
  frmMain main{Ports()};
  bool NameTheFile() {
    settings.Set("Settings", "Directory", dir.path().string());
    settings.Set("Settings", "BookmarkFile", "/Bookmarks.bkm");
    return true;
  }
};

int Run(const std::string& operation, const fs::path& source, const std::string& text) {
  Program program;
  const fs::path data = program.dir.path() / "Bookmarks.bkm";
  std::error_code ec;
  if (!fs::copy_file(source, data, ec)) {
    std::fprintf(stderr, "cannot copy %s: %s\n", source.c_str(), ec.message().c_str());
    return 1;
  }
  const double fileBytes = static_cast<double>(fs::file_size(data));
  const double before = PeakResidentBytes();
  const auto start = std::chrono::steady_clock::now();
  std::string outcome;
  if (operation == "start" || operation == "open") {
    program.main.Form_Load({});
    if (operation == "open") program.main.browser.Cat_Click(1);
    outcome = std::to_string(program.main.browser.CategoryCount) + " in the column";
  } else if (operation == "find") {
    program.main.dataFile.SetPath(data);
    frmFindBookmark find(program.main.registry, program.main.dataFile, program.dialogs, program.shell);
    find.Form_Load();
    find.txtSrchString.caption = text.empty() ? "no such text anywhere" : text;
    find.cmdSearch_Click();
    outcome = std::to_string(find.entries.size()) + " entries";
  } else if (operation == "print") {
    program.main.dataFile.SetPath(data);
    CountingPrinter printer;
    fakes::ScriptedPrompts prompts;
    fakes::NoProgress progress;
    PrintBookmarks(program.main.dataFile, program.dialogs, printer, prompts, progress);
    outcome = std::to_string(printer.lines) + " lines printed";
  } else if (operation == "add") {
    program.main.Form_Load({});
    frmAddBookmark add(program.main.dataFile, program.dialogs, program.clock, program.main);
    add.EnsureLoaded();
    add.cmbCategory.caption = text.empty() ? "Peak Memory" : text;
    add.txtName.caption = "Harbour Timetables";
    add.txtAddress.caption = "https://www.harbourtimetables.org/ferries/summer.html";
    add.txtAdditionDate.caption = program.clock.date;
    outcome = add.btnAdd_Click() ? "added" : "not added";
  } else {
    std::fprintf(stderr, "unknown operation %s\n", operation.c_str());
    return 2;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double peak = PeakResidentBytes();
  const std::string message = program.dialogs.messages.empty() ? "" : program.dialogs.messages.front().text;
  std::printf("%s\t%.1f MB\t%.3f s\tpeak %.1f MB (%.1f before)\t%.2fx the file\t%s%s%s\n", operation.c_str(),
              fileBytes / 1e6, took.count(), peak / 1e6, before / 1e6, peak / fileBytes, outcome.c_str(),
              message.empty() ? "" : "\tmessage: ", message.c_str());
  return 0;
}

}  // namespace
}  // namespace linkshelf::bench

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s start|open|find|print|add FILE [TEXT]\n", argv[0]);
    return 2;
  }
  linkshelf::KeepWholeFileBuffersInTheHeap();
  return linkshelf::bench::Run(argv[1], argv[2], argc > 3 ? argv[3] : "");
}
