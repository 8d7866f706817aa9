#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/Dialogs.h"
#include "store/FileIO.h"
#include "store/Registry.h"
#include "store/SettingKeys.h"
#include "store/TextEncoding.h"

// The data file in use. Its path is the window's own: set at start from the
// settings or the command line and changed only by the window's own
// commands (New, Open, the choice of a directory), never re-read from the
// settings behind its back; the settings only record it for the next start.
// Nothing of the file's content is kept between calls.
namespace linkshelf {

// Data file markers.
inline constexpr std::string_view kCategoryMark = "?>>";
inline constexpr std::string_view kDivider = "Links-";
inline constexpr std::string_view kEmptyFileLine = "-Links-";
inline constexpr std::string_view kTerminator = ">>>>";

// Exactly one "/" between directory and file name, whichever of the stored
// styles meet: a trailing "\" or "/" on the directory, a leading one on the
// file name, both, or neither. A "\" anywhere else is part of a name.
std::string JoinDataPath(const std::string& directory, const std::string& file);

// A chosen file's two parts as New and Open store them: "/data/Work.bkm"
// gives the folder "/data/" and the name "/Work.bkm", which join back to the
// file.
struct FileLocation {
  std::string folder;
  std::string name;
};
FileLocation SplitLocation(const std::string& path);

// A reader of the data file's text a piece at a time (DataFile::ReadInPieces).
class TextPieces {
 public:
  virtual ~TextPieces() = default;
  // The next piece of the text: whole lines, each with its line end, except
  // that the text's last line may lack one.
  virtual void Feed(std::string_view lines) = 0;
  // Everything fed so far is void: the text comes again from its start.
  virtual void Restart() = 0;
};

// The file the settings name: Directory and BookmarkFile joined; nullopt
// while Directory is "Empty" (no directory has been chosen yet).
std::optional<std::filesystem::path> DataPathFromSettings(Registry& registry);

// How one locked read-change-write went.
enum class UpdateStatus {
  Written,      // the change is in the file
  Unchanged,    // the change asked for no write; the file was not touched
  ReadFailed,   // the file could not be read (or, for UpdateForAction, was missing); nothing was written
  WriteFailed,  // the write failed and the file holds what it held (the user has been told)
};

// Why the settings cannot keep `folder` and `name` as the data file's
// Directory and BookmarkFile (a value of kMaxValueLength characters or more
// would be stored but read back as absent), in words for the user, with
// what is still in use; nullopt when they can.
std::optional<std::string> WhyLocationCannotBeKept(const std::string& path, const std::string& folder,
                                                   const std::string& name);

// DataFile::ReadInPieces of the file at `path`, which needs nothing of the
// settings: a reader off the window's thread is given the path alone.
// `encoding` is set to the file's.
ReadResult ReadTextInPieces(const std::filesystem::path& path, TextPieces& reader, FileEncoding& encoding);
// A reader of the data file's text in pieces handed over on several threads
// at once (ReadTextInParallel).
class TextInParallel {
 public:
  virtual ~TextInParallel() = default;
  // As LinePieces::Begin: a later call voids every piece before it.
  virtual void Begin(std::size_t count) = 0;
  // As LinePieces::Piece; the reader tells whether the piece is valid UTF-8
  // (IsValidUtf8), which a reader that passes over every byte can tell on
  // its way for little more. The answer for the one piece of a decoded text
  // does not matter.
  virtual bool Piece(std::size_t index, std::string_view lines) = 0;
};

// The same text in pieces read and handed over on several threads at once
// (ReadLinesInParallel). A file that is not UTF-8 begins again (Begin) and
// comes decoded, in one piece.
ReadResult ReadTextInParallel(const std::filesystem::path& path, TextInParallel& reader, FileEncoding& encoding);

// The end of ReadTextInPieces once a piece was found not to be UTF-8:
// `reader` restarted and fed the whole file again, decoded.
ReadResult ReadTextAgainDecoded(const std::filesystem::path& path, TextPieces& reader, FileEncoding& encoding);

class DataFile {
 public:
  explicit DataFile(Dialogs& dialogs, std::optional<std::filesystem::path> path = std::nullopt)
      : dialogs_(dialogs), path_(std::move(path)) {}

  // nullopt while no directory has been chosen: there is no data file and
  // nothing is read or created.
  std::optional<std::filesystem::path> Path() const { return path_; }
  void SetPath(std::optional<std::filesystem::path> path);

  // Called after every write this program makes of the data file, once the
  // new content is in place and the lock is let go, with the file's path.
  std::function<void(const std::filesystem::path&)> written;

  // One write of the program's own as the undo history sees it: the text
  // the file held and the text put in its place (both UTF-8), what the user
  // would call the change, and which change it belongs to: the writes of
  // one change share its number.
  struct Change {
    std::string_view before;
    std::string_view after;
    const std::string& name;
    std::uint64_t number;
  };
  // Called with the lock still held, after each write that replaced a file
  // that was there before (a file made afresh has no before to go back to).
  std::function<void(const Change&)> changed;
  // Names the change the next writes make ("Delete 'Lexa Search'"); it
  // ends with the next name or the next action. Writes of an action that
  // named nothing are a change of their own, without a name.
  void NameChange(std::string name) const {
    changeName_ = std::move(name);
    ++changeNumber_;
  }

  // The file's text, as UTF-8: a file that is not valid UTF-8 is decoded
  // from Windows-1252, and later rewrites encode in it again (see
  // store/TextEncoding.h). Missing when there is no data file path.
  ReadResult Read() const;
  // Read's text handed to `reader` in pieces of about a quarter megabyte,
  // each one looked at while it is still in the processor's cache, instead
  // of in one buffer of the file's size: for readers that pass over a whole
  // file once (Find). A file that turns out not to be UTF-8 restarts the
  // reader and comes again, decoded, in one piece. The result holds no bytes.
  ReadResult ReadInPieces(TextPieces& reader) const;
  // The same with the pieces read on several threads (ReadTextInParallel).
  ReadResult ReadInParallel(TextInParallel& reader) const;
  // The joined text; empty for a missing or unreadable file.
  std::string Joined() const;
  // The character set of the file as last read: every change reads the file
  // before it rewrites it, so this is the file's own.
  FileEncoding Encoding() const { return encoding_; }

  // Atomic whole-file rewrite of the text in the file's character set,
  // under the file's lock. A failure is shown to the user in a message box
  // naming the file and the reason (also text the character set cannot
  // hold, and a file that would be larger than kMaxReadBytes, which could
  // not be read again), the old content stays, and the result is false. A
  // change of what was read goes through Update instead, which reads under
  // the same lock.
  bool Rewrite(const std::string& text) const;

  // The one way to change the file: takes its lock (store/FileLock.h),
  // reads it afresh, lets `change` edit the text (UTF-8, as Read gives it)
  // and writes the result, in the file's character set, before the lock is
  // let go; so a change another copy made meanwhile is in the text `change`
  // sees and stays in the file. `change` returns whether to write; it runs
  // with the lock held and so must not wait for the user. What went wrong is
  // told after the lock is let go: a failed write here; a failed read is
  // the caller's to tell (`change` is called with it, and nothing is written
  // whatever it returns). A missing file reads as empty. `writtenText`, when
  // given, receives the text written (for a caller that shows it next).
  UpdateStatus Update(const std::function<bool(ReadResult& read)>& change, std::string* writtenText = nullptr) const;
  // The same for an operation the user asked for: a file that cannot be
  // read or has gone is told as ReadForAction tells it, and `change` is not
  // called. `writtenText` as for Update.
  UpdateStatus UpdateForAction(const std::string& consequence, const std::function<bool(std::string& text)>& change,
                               std::string* writtenText = nullptr) const;

  // The text for an operation the user asked for: nullopt when the file
  // cannot be read or has gone, after telling the user so (naming the file,
  // the reason and `consequence`, what was therefore not done). Silent
  // while no directory has been chosen: there is no file to speak of.
  std::optional<std::string> ReadForAction(const std::string& consequence) const;
  // The same read done by `read` (of the file's path), for a reader that
  // reads the file its own way; false, the failure told, if it failed.
  bool ReadForActionWith(const std::string& consequence,
                         const std::function<ReadResult(const std::filesystem::path&)>& read) const;

  // Tells the user that the file could not be read, naming it and the
  // reason, and what was therefore not done ("Nothing was added."). One
  // user action that reads several times tells of the same failure once:
  // NewAction, called as each user event starts, opens the next. False.
  bool ReportReadFailure(const std::string& reason, const std::string& consequence) const;
  void NewAction() const {
    reported_.clear();
    changeName_.clear();
    ++changeNumber_;
  }

 private:
  struct WriteFailure {
    std::string reason;
    bool replaced = false;
  };
  // The write alone, telling nobody.
  std::optional<WriteFailure> Write(const std::filesystem::path& path, const std::string& text) const;
  void Written(const std::filesystem::path& path, const std::optional<WriteFailure>& failed) const;
  bool Report(const std::filesystem::path& path, const std::string& reason, bool replaced = false) const;
  bool ReportNoDirectory() const;
  // A failed or missing read as ReadForAction tells it.
  void ReportFailedRead(const ReadResult& read, const std::string& consequence) const;
  Dialogs& dialogs_;
  std::optional<std::filesystem::path> path_;
  mutable FileEncoding encoding_ = FileEncoding::Utf8;
  mutable std::string reported_;  // the read failure already told of in this action
  mutable std::string changeName_;
  mutable std::uint64_t changeNumber_ = 0;
};

}  // namespace linkshelf
