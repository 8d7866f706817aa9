#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/DataFile.h"
#include "store/FileIO.h"
#include "store/Registry.h"
#include "store/SettingKeys.h"

// Finding bookmarks by text in the data file, and the web-search queries for
// the same text. The search itself is a pure function of the file's bytes,
// the text and the engine switches, so it can be tested without settings.
namespace linkshelf {

inline constexpr std::string_view kSearchPlaceholder = "!SEARCH!";

// One fixed search engine. The original engines of this table have closed
// or moved; each entry now names the host and query that serve its searches
// today, so that every entry opens a page of results:
//   AltaVista  -> Yahoo! Search, which took it over (altavista.com sends its visitors there)
//   Excite     -> Excite's own results host, results.excite.com
//   HotBot     -> www.hotbot.com, relaunched at its old name
//   Infoseek   -> Rakuten's Infoseek web search, the one service that still carries the name
//                 (and keeps Infoseek's "qt" query key)
//   Lycos      -> search.lycos.com
//   Yahoo!     -> search.yahoo.com
// All use https: each host redirects plain http to it anyway.
struct SearchEngine {
  SettingKey switchKey;       // "1" switches it on
  std::string_view listText;  // the entry's text in the Find list
  std::string_view before;    // the query address up to the search text
  std::string_view after;     // the query address after the search text
};

inline constexpr std::array<SearchEngine, 6> kSearchEngines{{
    {kAEngineKey, "Search AltaVista", "https://search.yahoo.com/search?p=", ""},
    {kEEngineKey, "Search Excite", "https://results.excite.com/serp?q=", ""},
    {kHEngineKey, "Search HotBot", "https://www.hotbot.com/web?q=", ""},
    {kIEngineKey, "Search Infoseek", "https://websearch.rakuten.co.jp/Web?qt=", ""},
    {kLEngineKey, "Search Lycos", "https://search.lycos.com/web/?q=", ""},
    {kYEngineKey, "Search Yahoo!", "https://search.yahoo.com/search?p=", ""},
}};

// The switches and the user-defined engine as the settings hold them.
struct EngineSettings {
  std::array<bool, kSearchEngines.size()> on{};  // in the order of kSearchEngines
  bool userDefinedOn = false;                    // UDEngine
  std::string userTemplate;                      // UEngine
  std::string userName;                          // UEngineName
};

// Read afresh for every search, so a change in the preferences shows at once.
EngineSettings ReadEngineSettings(Registry& registry);

// One entry of the Find list: its four columns, kept in a block of text
// that the entries of one search share (FindEntryBlock), so that a search
// that finds many bookmarks allocates now and then rather than once an
// entry. A web-search entry has only a name and an address.
class FindEntry {
 public:
  FindEntry() = default;
  // An entry with a block of its own.
  FindEntry(std::string_view name, std::string_view address, std::string_view category, std::string_view lastVisit,
            bool webSearch = false);

  std::string_view name() const { return Part(begin_, nameEnd_); }
  std::string_view address() const { return Part(nameEnd_, addressEnd_); }
  std::string_view category() const { return Part(addressEnd_, categoryEnd_); }
  std::string_view lastVisit() const { return Part(categoryEnd_, end_); }
  bool webSearch() const { return webSearch_; }
  // The same columns, wherever they are kept.
  bool operator==(const FindEntry& other) const {
    return webSearch_ == other.webSearch_ && name() == other.name() && address() == other.address() &&
           category() == other.category() && lastVisit() == other.lastVisit();
  }

 private:
  friend class FindEntryBlock;
  std::string_view Part(std::size_t begin, std::size_t end) const {
    return text_ ? std::string_view(*text_).substr(begin, end - begin) : std::string_view();
  }
  // Only appended to, and only by the FindEntryBlock that made it, before
  // the entries are handed on: the parts' places stay where they were.
  std::shared_ptr<const std::string> text_;
  std::uint32_t begin_ = 0;
  std::uint32_t nameEnd_ = 0;
  std::uint32_t addressEnd_ = 0;
  std::uint32_t categoryEnd_ = 0;
  std::uint32_t end_ = 0;
  bool webSearch_ = false;
};

// Makes entries whose texts are kept one after another in one block. The
// entries keep the block alive; it is grown only here, so a block's entries
// are read only once its maker is done adding to it (or on the same thread).
class FindEntryBlock final {
 public:
  // `firstBlock`: the bytes the first block holds before it grows.
  FindEntryBlock() = default;
  explicit FindEntryBlock(std::size_t firstBlock) : firstBlock_(firstBlock) {}
  FindEntry Add(std::string_view name, std::string_view address, std::string_view category, std::string_view lastVisit,
                bool webSearch = false);

 private:
  std::size_t firstBlock_ = 4096;  // some dozens of entries
  std::shared_ptr<std::string> text_;
};

// UTF-8 bytes percent-encoded for a query: the unreserved characters of
// RFC 3986 (letters, digits, "-", ".", "_", "~") stay, every other byte
// becomes %XX. "jazz & blues" gives "jazz%20%26%20blues".
std::string PercentEncode(std::string_view text);

// The engine's query address for a search text.
std::string EngineQuery(const SearchEngine& engine, std::string_view text);

// The user-defined template with its first "!SEARCH!" (any letter case)
// replaced by the encoded text; the rest of the template stays as the user
// gave it. None when the template holds no placeholder (an empty one
// included): such an address could not carry the search, so no entry is
// offered for it.
std::optional<std::string> UserDefinedQuery(std::string_view templ, std::string_view text);

// A text as the search compares it: ASCII letters in small letters, the
// accented Latin letters (U+00C0 to U+017F) as their plain letters ("É" and
// "é" as "e", "ß" as "ss", "Æ" as "ae"), combining accents left out; every
// other character as it is.
std::string FoldForSearch(std::string_view text);

// The words of a search text (split at blanks and tabs), folded: a line
// matches when it holds every word, in any order, each folded as above. A
// text of blanks alone is one word of itself.
class SearchWords final {
 public:
  explicit SearchWords(std::string_view text);
  bool empty() const { return words_.empty(); }
  // `scratch` keeps a folded copy of a line that needs one.
  bool Matches(std::string_view line, std::string& scratch) const;
  // The same for a line known to be ASCII or not; in an ASCII line, the
  // word numbered `known` is known to stand already and is not looked for.
  bool Matches(std::string_view line, std::string& scratch, bool lineIsAscii,
               std::size_t known = static_cast<std::size_t>(-1)) const;
  std::size_t size() const { return words_.size(); }
  // The word whose places a search of `lines` looks for first (a line that
  // holds no other byte than ASCII and does not hold it, letter case aside,
  // cannot match): one that stays beyond ASCII when folded, since only the
  // few lines with such bytes can hold it; else the one seen least often in
  // a sample of `lines`, the longest of those seen as seldom.
  std::size_t KeyFor(std::string_view lines) const;
  std::string_view Word(std::size_t index) const { return words_[index]; }
  std::pair<std::size_t, std::size_t> Rarest(std::size_t index) const { return rarest_[index]; }

 private:
  std::vector<std::string> words_;
  // For each word, the places of the two bytes its search tests first.
  std::vector<std::pair<std::size_t, std::size_t>> rarest_;
  std::size_t longest_ = 0;
};

// Every record line after the divider line "Links-" that holds every word
// of the text (SearchWords), in file order; then one
// entry per switched-on engine in the order of kSearchEngines; then the
// user-defined engine. An empty text finds nothing and offers no query. A
// file without a divider holds no record lines to search.
std::vector<FindEntry> FindBookmarks(std::string_view fileBytes, std::string_view text, const EngineSettings& engines);

// The web-search entries of FindBookmarks, added at the end of `entries`.
void AppendWebSearches(std::vector<FindEntry>& entries, std::string_view text, const EngineSettings& engines);

// The bookmark part of FindBookmarks, fed the file a piece at a time.
class BookmarkSearch final : public TextPieces {
 public:
  explicit BookmarkSearch(std::string_view text);
  // The next piece of the file: whole lines, each with its line end, except
  // that the file's last line may lack one.
  void Feed(std::string_view lines) override;
  void Restart() override;
  std::vector<FindEntry>& Found() { return found_; }

 private:
  void SearchRecords(std::string_view records);
  bool noMatch_ = false;  // a text with a line break matches no line
  SearchWords words_;
  std::string scratch_;
  bool inRecords_ = false;
  FindEntryBlock block_;
  std::vector<FindEntry> found_;
};

struct FileSearchResult {
  ReadStatus status = ReadStatus::Ok;
  std::string error;  // the reason when status is Failed
  std::vector<FindEntry> found;
};

// The bookmarks of the data file that contain the text, as FindBookmarks
// finds them in the file's text as DataFile reads it: a Windows-1252 file is
// searched and listed in its decoded text, like everything else shows it.
// The file comes in pieces (DataFile::ReadInPieces), each searched while it
// is still in the processor's cache.
FileSearchResult FindBookmarksInFile(const DataFile& file, std::string_view text);
// The same for the file at `path`, which needs nothing of the settings or
// the window: the search as the user types runs it off the window's thread.
FileSearchResult FindBookmarksAt(const std::filesystem::path& path, std::string_view text);

}  // namespace linkshelf
