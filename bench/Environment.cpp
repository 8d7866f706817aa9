/*
 * Prepares a working folder for a benchmark: a generated collection is written as the data file,
 * the settings point to it and the browser loads its categories. CollectionOf keeps each
 * collection for the whole run, so Restore can put back the same bytes after an operation has
 * changed the file, and Content can be compared with them.
 */
#include "Environment.h"

#include <map>
#include <memory>
#include <stdexcept>

#include "store/FileIO.h"
#include "store/FormatData.h"
#include "store/Text.h"

namespace linkshelf::bench {

const Collection& CollectionOf(std::size_t bookmarks) {
  static std::map<std::size_t, std::unique_ptr<Collection>> cache;
  auto& slot = cache[bookmarks];
  if (!slot) {
    slot = std::make_unique<Collection>(GenerateCollection(bookmarks));
    // The operations that rewrite the file normalise it; a generated file
    // that normalising would change would make the first rewrite look like
    // an edit and break the byte-for-byte restore checks.
    if (Rebreak(JoinedText(slot->bytes)) + "\r\n" != slot->bytes)
      throw std::logic_error("the generated data file is not in normal form");
  }
  return *slot;
}

namespace {

const GeneratedRecord& PickTarget(const Collection& c) {
  // Starts in the middle, so a search from either end of the file has real work to do, and falls
  // back to the first half.
  for (std::size_t i = c.records.size() / 2; i < c.records.size(); ++i) {
    const auto& r = c.records[i];
    if (r.category == r.caption && !r.lstVisit.empty()) return r;
  }
  for (const auto& r : c.records)
    if (r.category == r.caption && !r.lstVisit.empty()) return r;
  // Possible for very small collections, where no record may have a visit date.
  throw std::logic_error("the generated collection has no visited bookmark");
}

}  // namespace

// The store chosen affects only settings; the data folder goes through registry either way.
Environment::Environment(std::size_t bookmarks, SettingsStore store)
    : collection(CollectionOf(bookmarks)),
      iniSettings(store == SettingsStore::IniFile ? std::optional<IniSettings>(dir.path() / "Linkshelf.conf")
                                                  : std::nullopt),
      settings(iniSettings ? static_cast<SettingsBackend&>(*iniSettings) : memorySettings),
      target(PickTarget(collection)) {
  SaveSetting(registry, kDirectoryKey, dir.path().string());
  SaveSetting(registry, kBookmarkFileKey, kDefaultBookmarkFile);
  // Reads the path back from the settings just saved instead of assembling it here.
  file.SetPath(DataPathFromSettings(registry));
  if (!file.Path()) throw std::runtime_error("the settings did not keep the data directory");
  path = *file.Path();
  if (!Restore()) throw std::runtime_error(std::string("cannot write the data file ").append(path.string()));
  // As after start-up: the column shows the first categories of the file.
  browser.LoadCategory();
}

bool Environment::Restore() const { return WriteFileAtomically(path, collection.bytes).ok; }

std::string Environment::Content() const { return ReadWholeFile(path).bytes; }

// Gives the first recorded dialog as title and text, or an empty string if there was none.
std::string Environment::FirstMessage() const {
  return dialogs.messages.empty() ? std::string()
                                  : dialogs.messages.front().title + ": " + dialogs.messages.front().text;
}

}  // namespace linkshelf::bench
