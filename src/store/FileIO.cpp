#include "store/FileIO.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

namespace linkshelf {
namespace fs = std::filesystem;

namespace {
constexpr std::size_t kRoomToGrow = 4096;
}  // namespace

ReadResult ReadWholeFile(const fs::path& path) {
  ReadResult result;
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    result.status = ReadStatus::Missing;
    return result;
  }
  // A file that cannot even be looked at (a folder on the way without
  // access, say) may well exist: it must not be taken for a missing one,
  // which callers would create afresh.
  if (ec) {
    result.status = ReadStatus::Failed;
    result.error = ec.message();
    return result;
  }
  if (fs::is_directory(status)) {
    result.status = ReadStatus::Failed;
    result.error = "it is a directory";
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.status = ReadStatus::Failed;
    result.error = std::strerror(errno);
    return result;
  }
  // Read straight into a string of the file's size: a character iterator
  // costs several times the disk read, and growing the string as it fills
  // copies and faults in memory several times over. The size is only a
  // hint; a file that grows meanwhile is read on to its end in blocks.
  const auto hint = fs::file_size(path, ec);
  if (!ec && hint > 0) {
    // A little room beyond the file: the operations that change it build
    // the new content where the old was read, and an added record or
    // category line then still fits.
    result.bytes.reserve(static_cast<std::size_t>(hint) + kRoomToGrow);
    result.bytes.resize(static_cast<std::size_t>(hint));
    in.read(result.bytes.data(), static_cast<std::streamsize>(hint));
    result.bytes.resize(static_cast<std::size_t>(in.gcount()));
  }
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    result.bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    result.status = ReadStatus::Failed;
    result.error = "read error";
    result.bytes.clear();
  }
  return result;
}

namespace {

std::string TempSuffix() {
  static std::mt19937_64 rng{std::random_device{}()};
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s = ".tmp-";
  for (int i = 0; i < 10; ++i) s += digits[rng() % 36];
  return s;
}

// The file a chain of symbolic links ends at, whether or not it exists yet:
// the rename must replace that file, never the link.
std::optional<fs::path> FollowLinks(fs::path path) {
  std::error_code ec;
  for (int hops = 0; hops < 40; ++hops) {
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    fs::path next = fs::read_symlink(path, ec);
    if (ec) return std::nullopt;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;
}

}  // namespace

FileResult WriteFileAtomically(const fs::path& requested, std::string_view bytes) {
  std::error_code ec;
  const auto followed = FollowLinks(requested);
  if (!followed) return {false, "its symbolic link cannot be followed"};
  const fs::path target = *followed;
  // Renaming would replace a file its owner made read-only; honour the mark.
  const auto existing = fs::status(target, ec);
  if (!ec && fs::is_regular_file(existing) &&
      (existing.permissions() & fs::perms::owner_write) == fs::perms::none)
    return {false, "the file is read-only"};
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fs::is_directory(dir, ec)) return {false, "the folder " + dir.string() + " does not exist"};

  std::string tempName = ".";
  tempName += target.filename().string();
  tempName += TempSuffix();
  const fs::path temp = dir / tempName;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return {false, std::strerror(errno)};
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      const std::string reason = errno ? std::strerror(errno) : "write error";
      out.close();
      fs::remove(temp, ec);
      return {false, reason};
    }
    out.close();
    if (!out) {
      fs::remove(temp, ec);
      return {false, "write error"};
    }
  }
  if (fs::exists(existing)) fs::permissions(temp, existing.permissions(), ec);
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return {false, ec.message()};
  }
  return {};
}

}  // namespace linkshelf
