#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/TextArena.h"
#include "store/FileIO.h"
#include "store/Record.h"

// Reads the HTML bookmark files that browsers export ("Netscape bookmark
// files"): Firefox, the Chromium family, Netscape itself, and the shape our
// own export writes. A tolerant tag scanner, not an HTML engine: it looks only
// at folder headings (<H3>), folder lists (<DL>) and bookmarks (<A HREF>), in
// any letter case, with attributes in any order and quoting, and keeps a stack
// of open folders in memory instead of recursing, so no depth of nesting can
// exhaust the call stack.
namespace linkshelf {

// A bookmark as read, in the shape the batch writer takes (a RecordView),
// so that an import hands its list on as it stands instead of copying it:
// - category: the innermost folder holding the bookmark (a category has no
//   parent, so nested folders flatten to their own names);
// - name, address;
// - addDate: ADD_DATE as the file gives it, seconds since 1970 in decimal
//   digits; empty when it is missing or not a plausible time;
// - description and lastVisit: always empty.
// The texts are views into the NetscapeImport that holds the bookmark (the
// document it keeps, or its `texts`): an import of a hundred thousand
// bookmarks copies and allocates next to nothing per bookmark.
using ImportedBookmark = RecordView;

// An entry that looked like a bookmark but is not one the program can keep.
struct SkippedBookmark {
  std::string category;
  std::string name;
  std::string address;
  std::string reason;
};

enum class SourceEncoding { Utf8, Windows1252 };

struct NetscapeImport {
  std::vector<ImportedBookmark> bookmarks;  // in document order
  // Every named folder heading, in document order, each name once; folders
  // that hold no bookmark are among them.
  std::vector<std::string> folders;
  std::vector<SkippedBookmark> skipped;  // in document order
  // The category of the bookmarks outside every folder: the document's <H1>
  // heading (browsers write the root folder's name there: "Bookmarks Menu",
  // "Bookmarks"), else its <TITLE>, else kDefaultRootCategory.
  std::string rootCategory;
  SourceEncoding encoding = SourceEncoding::Utf8;
  // What the bookmarks' views show: the document as read (decoded, when it
  // had to be; among the texts when it was read from a file), and the names
  // and addresses that differ from their source text. They make the import
  // movable, not copyable.
  std::unique_ptr<const std::string> document;
  TextArena texts;
};

inline constexpr std::string_view kDefaultRootCategory = "Bookmarks";

// A folder name longer than this is cut at a character boundary. Names are
// button captions, and every bookmark of a folder carries a copy of its name:
// a huge heading above many bookmarks must not multiply into gigabytes.
inline constexpr std::size_t kMaxFolderNameBytes = 256;

// The reasons given in SkippedBookmark::reason.
inline constexpr std::string_view kSkippedNoAddress = "no address";
inline constexpr std::string_view kSkippedQuery = "a Firefox query, not an address";

// Reads a whole bookmark file from its bytes. The encoding comes from a
// byte-order mark, else from the charset of a <META> tag, else UTF-8 when the
// bytes are valid UTF-8, else Windows-1252; every text in the result is UTF-8.
//
// Choices of this reader, where a browser export leaves room:
// - Firefox "place:" queries (smart folders such as "Most Visited") are
//   skipped: they mean nothing outside Firefox, and Chromium drops them too.
// - A bookmark whose name is empty or blank takes its address as its name, as
//   browsers show it.
// - An <A> without an address, or with an empty one, is skipped.
// - A folder with an empty name is no folder: its bookmarks stay in the
//   folder around it.
// - Names: references decoded, control characters dropped, runs of white
//   space (line breaks included) made one blank, blanks at both ends removed.
// - Addresses: references decoded, tabs and line breaks removed, blanks and
//   controls at both ends removed, other control characters %-escaped.
// - Comments are passed over; a closing </DL> with no open folder is ignored.
// - Addresses are not judged: javascript:, file: and data: bookmarks are read
//   like any other, as browsers keep them.
// The texts may still hold what a data-file record cannot ('>', "?>>",
// "Links-"): refusing those is the writer's part, not the reader's.
// A document of 128 KiB and more is scanned in two halves at once, on
// WorkPool's threads when one is free; the result is the one scan's.
NetscapeImport ReadNetscapeBookmarks(std::string&& bytes);
// The same on a copy of the bytes.
NetscapeImport ReadNetscapeBookmarks(std::string_view bytes);
inline NetscapeImport ReadNetscapeBookmarks(const char* bytes) {
  return ReadNetscapeBookmarks(std::string_view(bytes));
}

// The file at `path` read as ReadWholeFile reads it and its bookmarks as
// ReadNetscapeBookmarks reads them, the same result, but the bytes are
// scanned as they come in, while the rest is read on a thread of its own
// (`piece` bytes at a time; a file of fewer than sixteen pieces is read
// whole, on this one). `read` tells how the reading went, as
// ReadWholeFile would have told it (its bytes left empty); when it is not
// Ok, the import is empty.
inline constexpr std::size_t kBookmarkFilePiece = 256 * 1024;
NetscapeImport ReadNetscapeBookmarkFile(const std::filesystem::path& path, ReadResult& read,
                                        std::size_t piece = kBookmarkFilePiece);

// ReadNetscapeBookmarks on valid UTF-8 without a byte-order mark, the scan
// parted at byte `at` as ReadNetscapeBookmarkFile may part a file's: the
// part from `at` on scanned first, on its own. The result is the same
// wherever `at` falls; a test shows it at every byte.
NetscapeImport ReadNetscapeBookmarksParted(std::string_view bytes, std::size_t at);

}  // namespace linkshelf
