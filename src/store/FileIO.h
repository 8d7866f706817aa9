#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Whole-file reads and atomic whole-file rewrites. Every writer of the data
// file and of the settings file goes through WriteFileAtomically, so a crash
// or a full disk leaves either the old content or the new, never a mix.
namespace linkshelf {

struct FileResult {
  bool ok = true;
  std::string error;  // the reason, for the user, when !ok
  explicit operator bool() const { return ok; }
};

enum class ReadStatus { Ok, Missing, Failed };

struct ReadResult {
  ReadStatus status = ReadStatus::Ok;
  std::string bytes;
  std::string error;  // the reason when status is Failed
};

ReadResult ReadWholeFile(const std::filesystem::path& path);

// Writes a temporary file beside the target, flushes and closes it, then
// renames it over the target. A symbolic link is followed, so the link stays
// and its target gets the new content; the target's permissions are kept.
FileResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace linkshelf
