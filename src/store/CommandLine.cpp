#include "store/CommandLine.h"

#include <filesystem>
#include <system_error>

#include "store/DataFile.h"
#include "store/Text.h"

namespace linkshelf {
namespace fs = std::filesystem;

std::optional<std::string> GetLongName(const std::string& path) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return canonical.string();
}

StartupRequest ParseCommandLine(const std::vector<std::string>& args, const std::string& workingDirectory) {
  StartupRequest request;
  std::string asArrived;
  for (const auto& arg : args) asArrived += (asArrived.empty() ? "" : " ") + arg;
  if (asArrived == "TB") {
    request.startInTray = true;
    return request;
  }
  if (asArrived.size() < 2) return request;

  std::string c = asArrived;
  if (c.size() >= 2 && c.front() == '"' && c.back() == '"') c = c.substr(1, c.size() - 2);
  if (!IContains(c, ".bkm")) return request;

  if (!workingDirectory.empty() && !c.empty() && c.front() != '/') c = (fs::path(workingDirectory) / c).string();
  const auto longName = GetLongName(c);
  std::error_code ec;
  if (!longName) return request;
  const auto status = fs::status(*longName, ec);
  if (ec || fs::is_directory(status)) return request;
  // Only a regular file can be a data file: a FIFO would block every read.
  if (!fs::is_regular_file(status)) {
    request.refused = "The file " + *longName +
                      " named on the command line is not a regular file (a FIFO, a device or a socket), so "
                      "Linkshelf cannot keep bookmarks in it. The bookmark file in use stays as it was.";
    return request;
  }
  const auto slash = longName->rfind('/');
  std::string folder = longName->substr(0, slash + 1);
  std::string name = longName->substr(slash + 1);
  // Settings read back without their leading blanks, which would name
  // another file; a leading "/" keeps them and is only the separator the
  // data file's path is joined with.
  if (name.front() == ' ') name.insert(0, "/");
  // A longer value would be stored but read back as absent: the program
  // would lose its data directory and ask the first-run question again.
  if (auto why = WhyLocationCannotBeKept(*longName, folder, name)) {
    request.refused = std::move(*why);
    return request;
  }
  request.bookmarkFile = std::make_pair(std::move(folder), std::move(name));
  return request;
}

}  // namespace linkshelf
