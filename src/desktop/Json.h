#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

// Reading JSON that other programs write (a browser's session or bookmarks)
// with nlohmann/json's event interface: nothing is built but what the reader
// keeps, so memory follows what it keeps, not the document's shape. The
// document is limited in size before it is read and in depth while it is.
namespace linkshelf::json {

using Events = nlohmann::json_sax<nlohmann::json>;

// Deeper documents are refused; nothing real nests beyond a few dozen.
inline constexpr std::size_t kMaxDepth = 256;

// Feeds `text` to `events`. Empty when the whole document was read (or the
// reader's own handler chose to stop); otherwise why not, for the user.
// `text` is repaired in place first: an escaped lone surrogate, which
// JavaScript's JSON.stringify writes for a title cut inside an emoji, becomes
// U+FFFD (the same six characters long) instead of failing the document.
std::string Read(std::string& text, Events& events);

}  // namespace linkshelf::json
