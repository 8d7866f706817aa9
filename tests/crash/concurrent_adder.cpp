// Adds bookmarks to one data file through the store's add routine, as a
// second copy of the program would: `concurrent_adder FILE LABEL COUNT` adds
// COUNT bookmarks named LABEL-0, LABEL-1, ... to the category "Shared", one
// add at a time, and exits 0 when every one was written. With COUNT "hold"
// it instead stops in the middle of one change, holding the file's lock
// after its read, says so with one byte on standard output and waits to be
// killed.
#include <signal.h>
#include <unistd.h>

#include <string>

#include "fakes/FakePorts.h"
#include "store/BatchWriter.h"
#include "store/DataFile.h"

int main(int argc, char** argv) {
  using namespace linkshelf;
  if (argc != 4) return 2;
  fakes::RecordingDialogs dialogs;
  const DataFile file(dialogs, std::filesystem::path(argv[1]));
  const std::string label = argv[2];
  if (std::string(argv[3]) == "hold") {
    file.Update([](ReadResult& read) {
      read.bytes += "Shared>>never written>http://held/>>>12/24/26>>>>";
      if (::write(STDOUT_FILENO, "h", 1) != 1) return false;
      for (;;) ::pause();
    });
    return 3;
  }
  const long count = std::stol(argv[3]);
  for (long i = 0; i < count; ++i) {
    const std::string name = label + "-" + std::to_string(i);
    const BatchResult result =
        AddBookmarks(file, {Record{"Shared", name, "http://example.com/" + name, {}, {}, "12/24/26"}});
    if (!result.Written()) return 4;
  }
  return dialogs.messages.empty() ? 0 : 5;
}
