// The command line on arbitrary arguments, separated by 0 bytes. A few files
// and a FIFO exist in the working folder so that paths can meet them.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "store/CommandLine.h"
#include "store/DataFile.h"
#include "store/Text.h"

using namespace linkshelf;
namespace fs = std::filesystem;

namespace {
void Prepare() {
  static const bool ready = [] {
    const fs::path& dir = fuzz::ScratchDir();
    fs::create_directories(dir / "d.bkm");
    std::ofstream(dir / "a.bkm") << "-Links-\r\n";
    std::ofstream(dir / "we\\ird.bkm") << "-Links-\r\n";
    std::ofstream(dir / "Space Name.BKM") << "-Links-\r\n";
    ::mkfifo((dir / "p.bkm").c_str(), 0600);
    fs::current_path(dir);
    return true;
  }();
  (void)ready;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Prepare();
  fuzz::Bytes in(data, size);
  std::vector<std::string> args;
  while (!in.empty() && args.size() < 8) args.push_back(in.Field());
  const StartupRequest request = ParseCommandLine(args);
  fuzz::Check(!(request.bookmarkFile && request.refused), "a file both taken and refused");
  if (request.bookmarkFile) {
    const auto& [folder, file] = *request.bookmarkFile;
    fuzz::Check(!folder.empty() && folder.back() == '/', "the folder lacks its trailing /", folder);
    fuzz::Check(file.find('/') == std::string::npos, "the file name holds a /", file);
    fuzz::Check(IContains(folder + file, ".bkm"), "a path without .bkm taken");
    // The settings it becomes lead back to the very file.
    const fs::path joined = JoinDataPath(folder, file);
    std::error_code ec;
    fuzz::Check(fs::is_regular_file(joined, ec), "the stored path is not the file", joined.string());
    fuzz::Check(!request.startInTray, "a file and the tray at once");
  }
  // The path joiner on the same text as stored settings, for crashes.
  if (args.size() >= 2) JoinDataPath(args[0], args[1]);
  return 0;
}
