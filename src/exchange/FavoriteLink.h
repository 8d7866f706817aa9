#pragma once

#include <string>

namespace linkshelf {

// One bookmark as the Favorites folder holds it: the folder it sits in, the
// file's name without its extension, and the address inside the file. Both
// the import of shortcut files and the export to them speak in these.
struct FavoriteLink {
  std::string category;
  std::string name;
  std::string address;
  bool operator==(const FavoriteLink&) const = default;
};

}  // namespace linkshelf
