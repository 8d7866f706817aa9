#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ports/Dialogs.h"
#include "store/FileIO.h"
#include "store/Registry.h"
#include "store/SettingKeys.h"
#include "store/TextEncoding.h"

// The data file in use: the settings Directory and BookmarkFile joined, read
// afresh for every operation. Nothing of the file is kept between calls.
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

// DataFile::ReadInPieces of the file at `path`, which needs nothing of the
// settings: a reader off the window's thread is given the path alone.
// `encoding` is set to the file's.
ReadResult ReadTextInPieces(const std::filesystem::path& path, TextPieces& reader, FileEncoding& encoding);

class DataFile {
 public:
  DataFile(Registry& registry, Dialogs& dialogs) : registry_(registry), dialogs_(dialogs) {}

  // nullopt while Directory is "Empty": no directory has been chosen, so
  // there is no data file and nothing is read or created.
  std::optional<std::filesystem::path> Path() const;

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
  // The joined text; empty for a missing or unreadable file.
  std::string Joined() const;
  // The character set of the file as last read: every change reads the file
  // before it rewrites it, so this is the file's own.
  FileEncoding Encoding() const { return encoding_; }

  // Atomic whole-file rewrite of the text in the file's character set. A
  // failure is shown to the user in a message box naming the file and the
  // reason (also text the character set cannot hold, and a file that would
  // be larger than kMaxReadBytes, which could not be read again), the old
  // content stays, and the result is false.
  bool Rewrite(const std::string& text) const;

  // The text for an operation the user asked for: nullopt when the file
  // cannot be read or has gone, after telling the user so (naming the file,
  // the reason and `consequence`, what was therefore not done). Silent
  // while no directory has been chosen: there is no file to speak of.
  std::optional<std::string> ReadForAction(const std::string& consequence) const;

  // Tells the user that the file could not be read, naming it and the
  // reason, and what was therefore not done ("Nothing was added."). One
  // user action that reads several times tells of the same failure once:
  // NewAction, called as each user event starts, opens the next. False.
  bool ReportReadFailure(const std::string& reason, const std::string& consequence) const;
  void NewAction() const { reported_.clear(); }

 private:
  bool Report(const std::filesystem::path& path, const std::string& reason, bool replaced = false) const;
  bool ReportNoDirectory() const;
  Registry& registry_;
  Dialogs& dialogs_;
  mutable FileEncoding encoding_ = FileEncoding::Utf8;
  mutable std::string reported_;  // the read failure already told of in this action
};

}  // namespace linkshelf
