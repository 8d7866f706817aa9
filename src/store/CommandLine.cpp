#include "store/CommandLine.h"

#include <filesystem>
#include <system_error>

#include "store/Text.h"

namespace linkshelf {
namespace fs = std::filesystem;

std::optional<std::string> GetLongName(const std::string& path) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return canonical.string();
}

StartupRequest ParseCommandLine(const std::vector<std::string>& args) {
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

  const auto longName = GetLongName(c);
  std::error_code ec;
  if (!longName || fs::is_directory(*longName, ec)) return request;
  const auto slash = longName->rfind('/');
  request.bookmarkFile = std::make_pair(longName->substr(0, slash + 1), longName->substr(slash + 1));
  return request;
}

}  // namespace linkshelf
