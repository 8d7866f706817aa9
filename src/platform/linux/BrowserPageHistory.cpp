/*
 * Finds the address of a page from its title in the history databases of one browser's profiles.
 * Profiles whose browser differs or that have no history file are dropped, the rest are ordered by
 * when their history was last written, and each is searched in turn until one gives an address. An
 * empty result means no title was given or no profile knew it.
 */
#include "platform/linux/BrowserPageHistory.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "exchange/BrowserHistory.h"

namespace linkshelf {

namespace {

namespace fs = std::filesystem;

// When the profile's history was last written: a running Firefox writes the
// -wal log beside it, and the database itself only at a checkpoint.
fs::file_time_type LastWritten(const fs::path& history) {
  // The minimum time doubles as "neither file could be read", which AddressForTitle takes as a
  // profile without history.
  fs::file_time_type last = fs::file_time_type::min();
  for (const fs::path& file : {history, fs::path(history.string() + "-wal")}) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(file, error);
    if (!error && time > last) last = time;
  }
  return last;
}

}  // namespace

std::string BrowserPageHistory::AddressForTitle(std::string_view browser, std::string_view title) {
  if (title.empty()) return {};
  std::vector<std::pair<fs::file_time_type, BrowserProfile>> profiles;
  for (BrowserProfile& profile : FindBrowserProfiles(roots_)) {
    if (profile.browser != browser) continue;
    const fs::file_time_type written = LastWritten(HistoryOf(profile));
    if (written != fs::file_time_type::min()) profiles.emplace_back(written, std::move(profile));
  }
  std::stable_sort(profiles.begin(), profiles.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [written, profile] : profiles)
    if (std::string address = linkshelf::AddressForTitle(profile.kind, HistoryOf(profile), title); !address.empty())
      return address;
  return {};
}

}  // namespace linkshelf
