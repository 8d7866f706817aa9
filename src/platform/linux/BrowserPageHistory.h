#pragma once

#include <string>
#include <string_view>

#include "exchange/BrowserProfiles.h"
#include "ports/PageHistory.h"

namespace linkshelf {

// The history databases of the browsers' profiles in the user's home
// (FindBrowserProfiles), read through private copies, so a running browser's
// locked database is read and never touched. Of a browser's profiles the
// one written last is asked first: the one in use.
class BrowserPageHistory final : public PageHistory {
 public:
  explicit BrowserPageHistory(ProfileRoots roots) : roots_(std::move(roots)) {}
  std::string AddressForTitle(std::string_view browser, std::string_view title) override;

 private:
  ProfileRoots roots_;
};

}  // namespace linkshelf
