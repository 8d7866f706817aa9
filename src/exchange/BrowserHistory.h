#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "exchange/BrowserProfiles.h"

// The address of a page the browser shows, found by its title in the
// browser's history: Firefox writes its session only every 15 seconds, and
// the Chromium family keeps none a reader can use, but both record a visit
// in their history database at once.
namespace linkshelf {

// The address of the most recently visited page with exactly this title in
// the history database (Firefox's places.sqlite, the Chromium family's
// History); empty when there is none or the database cannot be read.
std::string AddressForTitle(BrowserKind kind, const std::filesystem::path& history, std::string_view title);

// Where a profile keeps its history: places.sqlite beside the bookmarks for
// Firefox, History beside Bookmarks for the Chromium family.
std::filesystem::path HistoryOf(const BrowserProfile& profile);

}  // namespace linkshelf
