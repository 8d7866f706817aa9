#pragma once

#include <lz4.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include "support/Files.h"

// Writes a file the way Firefox writes its session: "mozLz40\0", the text's
// size as 4 bytes little-endian, then one lz4 block.
namespace linkshelf::testing_support {

inline std::string MozLz4(const std::string& text) {
  std::string block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(text.size()))), '\0');
  const int n =
      LZ4_compress_default(text.data(), block.data(), static_cast<int>(text.size()), static_cast<int>(block.size()));
  block.resize(static_cast<std::size_t>(n));
  std::string out("mozLz40\0", 8);
  const auto size = static_cast<std::uint32_t>(text.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>((size >> (8 * i)) & 0xFF);
  return out + block;
}

// A Firefox folder with one profile whose session holds `json`.
inline std::filesystem::path WriteFirefoxProfile(const std::filesystem::path& firefoxDir, const std::string& json) {
  WriteFile(firefoxDir / "profiles.ini",
            "[Profile0]\nName=default-release\nIsRelative=1\nPath=t3st.default-release\n\n"
            "[Install4F96D1932A9F858E]\nDefault=t3st.default-release\nLocked=1\n");
  const auto session = firefoxDir / "t3st.default-release" / "sessionstore-backups" / "recovery.jsonlz4";
  WriteFile(session, MozLz4(json));
  return session;
}

}  // namespace linkshelf::testing_support
