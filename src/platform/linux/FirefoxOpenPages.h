#pragma once

#include <string>

#include "ports/OpenPages.h"

namespace linkshelf {

// Firefox's open pages, from the session file of the user's default profile
// (the first of ~/.mozilla/firefox, the XDG config folder, the snap and the
// flatpak folders that holds a profiles.ini). Firefox rewrites the file every few
// seconds while it runs, so it is read afresh on every call.
class FirefoxOpenPages final : public OpenPages {
 public:
  // firefoxDir: the folder holding profiles.ini; empty means the usual places.
  explicit FirefoxOpenPages(std::string firefoxDir = {}) : firefoxDir_(std::move(firefoxDir)) {}

  OpenPagesResult SelectedTabs() override;

  // The text of a mozLz4 file ("mozLz40\0", size, lz4 block) into `json`, or
  // an error naming the file. An absent file gives no error and no text. The
  // file is read as the data file is (ReadWholeFile: a regular file only,
  // never waiting on a FIFO, within the read limit), and the text is given
  // room only for a size its header may believably claim.
  static OpenPagesResult DecodeSession(const std::string& path, std::string& json);

 private:
  std::string firefoxDir_;
};

}  // namespace linkshelf
