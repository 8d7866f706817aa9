#pragma once

#include <cstddef>
#include <string>

#include "store/FileIO.h"
#include "store/Json.h"

// Reading a browser's session: the program's JSON reader (store/Json.h)
// with the session's limits. The document is limited in size before it is
// read and in depth while it is.
namespace linkshelf::json {

// Deeper documents are refused; nothing real nests beyond a few dozen.
inline constexpr std::size_t kMaxDepth = 256;

// Feeds `text` to `events`. Empty when the whole document was read (or the
// reader's own handler chose to stop); otherwise why not, for the user.
// `text` is repaired in place first (RepairLoneSurrogates).
template <class Events>
std::string Read(std::string& text, Events& events) {
  if (text.size() > kMaxReadBytes)
    return std::string("it is larger than ") + kMaxReadText + ", the most Linkshelf reads from one file";
  RepairLoneSurrogates(text);
  Reader reader;
  return reader.Read(text, events, kMaxDepth);
}

}  // namespace linkshelf::json
