#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/FavoriteLink.h"

namespace linkshelf::testing {

// The fixture's expectations: an array of [category, name, address] arrays
// of strings, as the sample generator writes them.
inline std::vector<FavoriteLink> ReadExpectedFavorites(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string json = buffer.str();
  std::vector<std::string> strings;
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '"') continue;
    std::string value;
    for (++i; i < json.size() && json[i] != '"'; ++i) {
      if (json[i] == '\\' && i + 1 < json.size()) ++i;  // the fixture escapes only " and backslash
      value.push_back(json[i]);
    }
    strings.push_back(value);
  }
  std::vector<FavoriteLink> links;
  for (std::size_t i = 0; i + 2 < strings.size(); i += 3) links.push_back({strings[i], strings[i + 1], strings[i + 2]});
  return links;
}

}  // namespace linkshelf::testing
