// Fuzz target of the import path and the record readers: any bytes read as a
// browser bookmark file and added to a new data file in one batch leave a
// file whose records are exactly the accepted bookmarks; the same bytes read
// as a data file give record readers that agree with each other.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/NetscapeReader.h"
#include "store/BatchWriter.h"
#include "store/Readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace linkshelf;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  NetscapeImport imported = ReadNetscapeBookmarks(bytes);
  std::vector<RecordView> records;
  for (const auto& b : imported.bookmarks) records.push_back({b.category, b.name, b.address, {}, {}, "1/1/99"});
  std::string file = "-Links-\r\n";
  const BatchResult result = AddBookmarksToText(file, records);
  const std::vector<Record> back = RecordsAfterDivider(file);
  if (back.size() != result.added || GetNumLinks(file) != result.added) __builtin_trap();
  std::size_t k = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (result.outcomes[i].status != AddStatus::Added) continue;
    if (back[k].name != records[i].name || back[k].address != records[i].address) __builtin_trap();
    ++k;
  }

  // The readers over the raw bytes as a data file.
  const std::vector<Record> walked = RecordsAfterDivider(bytes);
  for (std::size_t i = 0; i < walked.size() && i < 16; ++i) {
    const std::string line = GetLink(bytes, i);
    if (line.empty() || ExplodeLink(line, "Name") != walked[i].name) __builtin_trap();
  }
  if (!GetLink(bytes, walked.size()).empty()) __builtin_trap();
  return 0;
}
