// The data-file reader, the normaliser and the record search on arbitrary
// bytes. Input: a search key, a 0 byte, a category name, a 0 byte, then the
// file's bytes.
#include <cstdint>
#include <fstream>

#include "fakes/FakePorts.h"
#include "fuzz/FuzzSupport.h"
#include "store/DataFile.h"
#include "store/FileIO.h"
#include "store/FormatData.h"
#include "store/Readers.h"
#include "store/Registry.h"
#include "store/Text.h"

using namespace linkshelf;

namespace {

void CheckSpan(std::string_view joined, const std::optional<TextSpan>& span, std::string_view key, const char* what) {
  if (!span) return;
  fuzz::Check(span->begin <= span->end && span->end <= joined.size(), what, "span out of the text");
  fuzz::Check(IStartsWith(joined.substr(span->begin), key), what, "span does not start with the key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::string key = in.Field();
  const std::string category = in.Field();
  const std::string file = in.Rest();

  // The normal form is a fixed point, whichever line ends the file had.
  std::string joined = file;
  JoinLinesInPlace(joined);
  // A lone LF is an ordinary character of a line; CR ends one.
  fuzz::Check(joined.find('\r') == std::string::npos, "joined text keeps a line end");
  // The file's own bytes, one a character in either encoding.
  std::string normal = joined;
  ToNormalForm(normal, FileEncoding::Utf8);
  std::string again = normal;
  JoinLinesInPlace(again);
  fuzz::Check(again == joined, "normal form does not join back to the same text");
  ToNormalForm(again, FileEncoding::Utf8);
  fuzz::Check(again == normal, "normal form is not stable");
  std::string rebroken = Rebreak(joined);
  std::string inPlace = joined;
  RebreakInPlace(inPlace);
  fuzz::Check(rebroken == inPlace, "Rebreak and RebreakInPlace disagree");

  CheckSpan(joined, FindRecord(joined, key), key, "FindRecord");
  if (const auto line = FindCategoryLine(joined, category)) {
    CheckSpan(joined, line, category, "FindCategoryLine");
    fuzz::Check(!category.empty(), "FindCategoryLine found an empty name");
  }

  // The same through the file: read, normalise, written back.
  static fakes::RecordingDialogs dialogs;
  static DataFile dataFile{dialogs};
  const auto path = fuzz::ScratchDir() / "Bookmarks.bkm";
  dataFile.SetPath(path);
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << file; }
  const auto read = ReadWholeFile(path);
  fuzz::Check(read.status == ReadStatus::Ok && read.bytes == file, "a written file reads back differently");
  fuzz::Check(FormatData(dataFile), "FormatData failed on a plain file");
  const auto formatted = ReadWholeFile(path);
  std::string expected = joined;
  ToNormalForm(expected, FileEncoding::Utf8);
  fuzz::Check(formatted.bytes == expected, "FormatData wrote something else than the normal form");
  dialogs.messages.clear();
  return 0;
}
