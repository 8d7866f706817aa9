#pragma once

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "fakes/FakePorts.h"
#include "store/DataFile.h"
#include "store/Registry.h"

// A data file in a temporary folder, also recorded in in-memory settings. Tests
// describe file content as lines; Lines() joins them with CR LF.
namespace linkshelf::fakes {

inline std::string CrLf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

struct DataFileFixture {
  TempDir dir;
  MemorySettings settings;
  Registry registry{settings};
  RecordingDialogs dialogs;
  FixedClock clock;
  RecordingShell shell;
  DataFile file{dialogs};

  // The settings record the file for the next start; the data file in use
  // is the one given to `file`, as the main window gives it.
  DataFileFixture() {
    settings.Set("Settings", "Directory", dir.path().string());
    settings.Set("Settings", "BookmarkFile", "\\Bookmarks.bkm");
    file.SetPath(path());
  }
  std::filesystem::path path() const { return dir.path() / "Bookmarks.bkm"; }
  void Write(const std::string& bytes) const {
    std::ofstream out(path(), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string Content() const {
    std::ifstream in(path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

}  // namespace linkshelf::fakes
