#include "store/DataFile.h"

#include <algorithm>
#include <atomic>

#include "store/FileLock.h"
#include "store/Text.h"

namespace linkshelf {

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string LockedElsewhere(const FileLock& lock) {
  return "another program has held its lock (" + lock.LockFile().string() + ") for " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kLockPatience).count()) +
         " seconds without finishing; close other copies of Linkshelf and try again";
}
}  // namespace

// On Linux a "\" is an ordinary file-name character. It separates only where
// the settings put one: the leading "\" of the default BookmarkFile and a
// trailing "\" of a Directory written on Windows. What this program stores
// itself uses "/".
std::string JoinDataPath(const std::string& directory, const std::string& file) {
  std::string dir = directory;
  std::string name = file;
  while (!dir.empty() && IsSeparator(dir.back())) dir.pop_back();
  std::size_t skip = 0;
  while (skip < name.size() && IsSeparator(name[skip])) ++skip;
  const bool rootedName = skip > 0;
  name.erase(0, skip);
  if (dir.empty()) return directory.empty() && !rootedName ? name : "/" + name;
  return dir + "/" + name;
}

FileLocation SplitLocation(const std::string& path) {
  std::string full = std::filesystem::absolute(std::filesystem::path(path)).lexically_normal().string();
  const std::size_t slash = full.rfind('/');
  if (slash == npos) return {{}, "/" + full};
  return {full.substr(0, slash + 1), full.substr(slash)};
}

std::optional<std::string> WhyLocationCannotBeKept(const std::string& path, const std::string& folder,
                                                   const std::string& name) {
  const std::size_t longest = std::max(folder.size(), name.size());
  if (longest < kMaxValueLength) return std::nullopt;
  return "Linkshelf cannot keep the bookmark file " + path + " in its settings: its " +
         (folder.size() >= kMaxValueLength ? "folder's path" : "name") + " is " + std::to_string(longest) +
         " characters long, and a setting holds at most " + std::to_string(kMaxValueLength - 1) +
         " characters. Move the file to a folder with a shorter path. The bookmark file in use stays as it was.";
}

std::optional<std::filesystem::path> DataPathFromSettings(Registry& registry) {
  const std::string dir = ReadSetting(registry, kDirectoryKey, kNoDirectory);
  if (dir == kNoDirectory) return std::nullopt;
  const std::string file = ReadSetting(registry, kBookmarkFileKey, kDefaultBookmarkFile);
  return std::filesystem::path(JoinDataPath(dir, file));
}

void DataFile::SetPath(std::optional<std::filesystem::path> path) {
  path_ = std::move(path);
  // A failure told of the old file says nothing about the new one.
  reported_.clear();
}

ReadResult DataFile::Read() const {
  encoding_ = FileEncoding::Utf8;
  const auto path = Path();
  if (!path) return {ReadStatus::Missing, {}, {}};
  ReadResult result = ReadWholeFile(*path);
  if (result.status == ReadStatus::Ok && !IsValidUtf8(result.bytes)) {
    encoding_ = FileEncoding::Windows1252;
    result.bytes = DecodeWindows1252ToUtf8(result.bytes);
  }
  return result;
}

ReadResult ReadTextInPieces(const std::filesystem::path& path, TextPieces& reader, FileEncoding& encoding) {
  encoding = FileEncoding::Utf8;
  // Each piece is cut after its last line end whose LF, if any, is read too;
  // the rest waits in `kept` for the next piece. No UTF-8 sequence holds a
  // CR, so each cut piece is checked on its own.
  std::string kept;
  bool utf8 = true;
  const auto feed = [&](std::string_view lines) {
    if (!IsValidUtf8(lines)) {
      utf8 = false;
      return false;
    }
    reader.Feed(lines);
    return true;
  };
  // The end of the last complete line in `data`, or 0.
  const auto cutOf = [](std::string_view data) -> std::size_t {
    const std::size_t cr = data.size() >= 2 ? data.rfind('\r', data.size() - 2) : npos;
    return cr == npos ? 0 : cr + (data[cr + 1] == '\n' ? 2 : 1);
  };
  ReadResult read = ReadFileInPieces(path, std::size_t{1} << 18, [&](std::string_view piece) {
    if (!kept.empty()) {
      // The line begun in the last piece, completed from this one.
      const std::size_t cr = piece.find('\r');
      if (cr == npos || cr + 1 == piece.size()) {
        kept.append(piece);
        return true;
      }
      const std::size_t end = cr + (piece[cr + 1] == '\n' ? 2 : 1);
      kept.append(piece.substr(0, end));
      if (!feed(kept)) return false;
      kept.clear();
      piece.remove_prefix(end);
    }
    const std::size_t cut = cutOf(piece);
    if (cut > 0 && !feed(piece.substr(0, cut))) return false;
    kept.assign(piece.substr(cut));
    return true;
  });
  if (read.status == ReadStatus::Ok && utf8 && !kept.empty()) feed(kept);
  if (read.status != ReadStatus::Ok || utf8) return read;
  return ReadTextAgainDecoded(path, reader, encoding);
}

ReadResult ReadTextAgainDecoded(const std::filesystem::path& path, TextPieces& reader, FileEncoding& encoding) {
  // Windows-1252: the whole text again, decoded as Read decodes it.
  reader.Restart();
  ReadResult read = ReadWholeFile(path);
  if (read.status == ReadStatus::Ok && !IsValidUtf8(read.bytes)) {
    encoding = FileEncoding::Windows1252;
    read.bytes = DecodeWindows1252ToUtf8(read.bytes);
  }
  if (read.status == ReadStatus::Ok) reader.Feed(read.bytes);
  read.bytes.clear();
  return read;
}

ReadResult ReadTextInParallel(const std::filesystem::path& path, TextInParallel& reader, FileEncoding& encoding) {
  encoding = FileEncoding::Utf8;
  // No UTF-8 sequence holds a CR, so each piece, cut at a line end, is
  // checked on its own.
  class Checked final : public LinePieces {
   public:
    explicit Checked(TextInParallel& reader) : reader_(reader) {}
    void Begin(std::size_t count) override { reader_.Begin(count); }
    void Piece(std::size_t index, std::string_view lines) override {
      if (notUtf8.load(std::memory_order_relaxed)) return;
      if (!reader_.Piece(index, lines)) notUtf8.store(true, std::memory_order_relaxed);
    }
    std::atomic<bool> notUtf8{false};

   private:
    TextInParallel& reader_;
  } checked(reader);
  ReadResult read = ReadLinesInParallel(path, checked);
  if (read.status != ReadStatus::Ok || !checked.notUtf8.load()) return read;
  // Windows-1252: the whole text again, decoded as Read decodes it.
  read = ReadWholeFile(path);
  if (read.status == ReadStatus::Ok && !IsValidUtf8(read.bytes)) {
    encoding = FileEncoding::Windows1252;
    read.bytes = DecodeWindows1252ToUtf8(read.bytes);
  }
  if (read.status == ReadStatus::Ok) {
    reader.Begin(1);
    if (!read.bytes.empty()) reader.Piece(0, read.bytes);
  }
  read.bytes.clear();
  return read;
}

ReadResult DataFile::ReadInParallel(TextInParallel& reader) const {
  encoding_ = FileEncoding::Utf8;
  const auto path = Path();
  if (!path) return {ReadStatus::Missing, {}, {}};
  return ReadTextInParallel(*path, reader, encoding_);
}

ReadResult DataFile::ReadInPieces(TextPieces& reader) const {
  encoding_ = FileEncoding::Utf8;
  const auto path = Path();
  if (!path) return {ReadStatus::Missing, {}, {}};
  return ReadTextInPieces(*path, reader, encoding_);
}

std::string DataFile::Joined() const {
  auto result = Read();
  if (result.status != ReadStatus::Ok) return {};
  JoinLinesInPlace(result.bytes);
  return std::move(result.bytes);
}

std::optional<DataFile::WriteFailure> DataFile::Write(const std::filesystem::path& path,
                                                      const std::string& text) const {
  std::optional<std::string> encoded;
  if (encoding_ == FileEncoding::Windows1252) {
    encoded = EncodeUtf8ToWindows1252(text);
    if (!encoded)
      return WriteFailure{
          "the new text holds characters that the file's character set (Windows-1252) cannot hold; "
          "remove them or convert the file to UTF-8"};
  }
  // Text from outside (a drop, a damaged import) may carry stray bytes; a
  // UTF-8 file holding them would read back as Windows-1252 and change every
  // other character of it.
  if (!encoded && !IsValidUtf8(text))
    return WriteFailure{
        "the new text holds bytes that are not UTF-8 text, which the file's character set (UTF-8) "
        "cannot hold"};
  const std::string_view bytes = encoded ? std::string_view(*encoded) : std::string_view(text);
  // A file the reader refuses would lose every bookmark from the window at
  // the next start: the read limit holds for writes too.
  if (bytes.size() > ReadLimit())
    return WriteFailure{"the new content would be larger than " + ReadLimitText() +
                        ", the most Linkshelf reads from one file"};
  const FileResult result = WriteFileAtomically(path, bytes);
  if (result.ok) return std::nullopt;
  return WriteFailure{result.error, result.replaced};
}

void DataFile::Written(const std::filesystem::path& path, const std::optional<WriteFailure>& failed) const {
  // A change that reached the file, even one that may not survive a power
  // cut, is this program's own. Told once the lock is let go, so that what
  // the hook does may read or write the file.
  if ((!failed || failed->replaced) && written) written(path);
}

bool DataFile::Rewrite(const std::string& text) const {
  const auto path = Path();
  if (!path) return ReportNoDirectory();
  std::optional<WriteFailure> failed;
  {
    const FileLock lock(*path);
    failed = lock.TimedOut() ? std::optional<WriteFailure>(WriteFailure{LockedElsewhere(lock)}) : Write(*path, text);
  }
  Written(*path, failed);
  return !failed || Report(*path, failed->reason, failed->replaced);
}

UpdateStatus DataFile::Update(const std::function<bool(ReadResult& read)>& change, std::string* writtenText) const {
  const auto path = Path();
  if (!path) {
    // Nothing to read: the change still learns that (its refusals are
    // worth telling), but there is nowhere to write it.
    ReadResult none{ReadStatus::Missing, {}, {}};
    encoding_ = FileEncoding::Utf8;
    if (!change(none)) return UpdateStatus::Unchanged;
    ReportNoDirectory();
    return UpdateStatus::WriteFailed;
  }
  std::optional<WriteFailure> failed;
  {
    const FileLock lock(*path);
    // A lock kept elsewhere too long reads as a file that cannot be read:
    // every caller already tells that and changes nothing.
    ReadResult read = lock.TimedOut() ? ReadResult{ReadStatus::Failed, {}, LockedElsewhere(lock)} : Read();
    // The text before the change, kept only while someone records changes.
    const bool existed = read.status == ReadStatus::Ok;
    std::string before;
    if (changed && existed) before = read.bytes;
    const bool wanted = change(read);
    if (read.status == ReadStatus::Failed) return UpdateStatus::ReadFailed;
    if (!wanted) return UpdateStatus::Unchanged;
    failed = Write(*path, read.bytes);
    if (changed && existed && (!failed || failed->replaced))
      changed(Change{before, read.bytes, changeName_, changeNumber_});
    if (!failed && writtenText) *writtenText = std::move(read.bytes);
  }
  Written(*path, failed);
  if (!failed) return UpdateStatus::Written;
  Report(*path, failed->reason, failed->replaced);
  return UpdateStatus::WriteFailed;
}

UpdateStatus DataFile::UpdateForAction(const std::string& consequence,
                                       const std::function<bool(std::string& text)>& change,
                                       std::string* writtenText) const {
  ReadResult failedRead;
  const UpdateStatus status = Update(
      [&](ReadResult& read) {
        if (read.status == ReadStatus::Ok) return change(read.bytes);
        failedRead = std::move(read);
        return false;
      },
      writtenText);
  if (status == UpdateStatus::ReadFailed || failedRead.status == ReadStatus::Missing) {
    if (failedRead.status == ReadStatus::Failed) {
      ReportReadFailure(failedRead.error, consequence);
    } else if (Path()) {
      ReportReadFailure("it does not exist", consequence);
    }
    return UpdateStatus::ReadFailed;
  }
  return status;
}

bool DataFile::ReportNoDirectory() const {
  dialogs_.MsgBox(
      "Linkshelf has no data directory yet, so there is no bookmark file to save to. Nothing was saved. "
      "Choose one with Options, Preferences, Change Directory.",
      "Error", MsgIcon::Critical);
  return false;
}

std::optional<std::string> DataFile::ReadForAction(const std::string& consequence) const {
  ReadResult read = Read();
  if (read.status == ReadStatus::Ok) return std::move(read.bytes);
  ReportFailedRead(read, consequence);
  return std::nullopt;
}

bool DataFile::ReadForActionWith(const std::string& consequence,
                                 const std::function<ReadResult(const std::filesystem::path&)>& read) const {
  const auto path = Path();
  const ReadResult result = path ? read(*path) : ReadResult{ReadStatus::Missing, {}, {}};
  if (result.status == ReadStatus::Ok) return true;
  ReportFailedRead(result, consequence);
  return false;
}

void DataFile::ReportFailedRead(const ReadResult& read, const std::string& consequence) const {
  if (read.status == ReadStatus::Failed) {
    ReportReadFailure(read.error, consequence);
  } else if (Path()) {
    ReportReadFailure("it does not exist", consequence);
  }
}

bool DataFile::ReportReadFailure(const std::string& reason, const std::string& consequence) const {
  const auto path = Path();
  const std::string name = path ? " " + path->string() : std::string();
  if (reported_ == name + reason) return false;
  reported_ = name + reason;
  dialogs_.MsgBox("Linkshelf could not read the bookmark file" + name + ": " + reason + ". " + consequence, "Error",
                  MsgIcon::Critical);
  return false;
}

bool DataFile::Report(const std::filesystem::path& path, const std::string& reason, bool replaced) const {
  dialogs_.MsgBox(
      "Linkshelf could not write the bookmark file " + path.string() + ": " + reason +
          (replaced ? ". The change was saved but may not survive a power cut." : ". The file was left as it was."),
      "Error", MsgIcon::Critical);
  return false;
}

}  // namespace linkshelf
