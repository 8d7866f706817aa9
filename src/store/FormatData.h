#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/DataFile.h"

// The normal form of the data file: one category line, divider or record per
// line, no empty lines. Made without parsing: every line break goes, then a
// CR LF follows each "?>>", ">>>>" and "Links-" (see Rebreak).
//
// A pass is decided by whether two characters follow its first marker, and
// those are the file's own characters: the joined text is UTF-8, and for a
// Windows-1252 file each of its characters (one byte in the file) may take
// two or three bytes here. `encoding` is the file's, so a file gets the same
// normal form whichever way it was read.
namespace linkshelf {

// Whether at least two of the file's characters stand in `text` after `end`.
bool TwoCharactersFollow(std::string_view text, std::size_t end, FileEncoding encoding);

// The three re-break passes ("?>>", then ">>>>", then "Links-") over a joined
// text, computed in one scan. A text that begins with the divider "Links-"
// still gets the divider on a line of its own.
std::string Rebreak(std::string_view joined, FileEncoding encoding = FileEncoding::Utf8);
// The same appended to `out`, without a copy of its own.
void AppendRebroken(std::string& out, std::string_view joined, FileEncoding encoding = FileEncoding::Utf8);

// Where Rebreak puts its CR LFs: the positions in `joined` that a CR LF goes
// after, in order (a position twice when two passes break there). The lines
// of Rebreak(joined) are the stretches between them, without building it.
std::vector<std::size_t> RebreakPoints(std::string_view joined, FileEncoding encoding = FileEncoding::Utf8);
// The same points handed to onBreak(context, point) one by one as the scan
// finds them, for a caller that uses each at once and keeps none: the text
// around a point is then still in the cache.
void ForEachRebreakPoint(std::string_view joined, FileEncoding encoding, void (*onBreak)(void* context, std::size_t),
                         void* context);
template <class OnBreak>
void ForEachRebreakPoint(std::string_view joined, FileEncoding encoding, OnBreak& onBreak) {
  ForEachRebreakPoint(
      joined, encoding, [](void* context, std::size_t point) { (*static_cast<OnBreak*>(context))(point); }, &onBreak);
}

// Rebreak done to text[from..] in place, as a joined text of its own; the
// text before `from` stays as it is. An operation that changes the joined
// text re-breaks it where it stands rather than in a second copy.
void RebreakInPlace(std::string& text, std::size_t from = 0, FileEncoding encoding = FileEncoding::Utf8);

// RebreakInPlace of text[from..] as the first part of a longer joined text:
// `following` more bytes come after it and are re-broken with it. The bytes
// that follow must hold no "?>>" and no "Links-", and must not start with
// ">" or continue a marker that text[from..] ends in (records the add rules
// accepted, after a record's terminator, are such bytes; any of them holds
// far more than two characters in either encoding). Returns how the
// ">>>>" pass stands where the text ends: the only pass that can still break
// in what follows.
enum class TerminatorPass { Undecided, On, Off };
TerminatorPass RebreakInPlaceAhead(std::string& text, std::size_t from, std::size_t following,
                                   FileEncoding encoding = FileEncoding::Utf8);

// A joined text made into the whole normal-form file, in place: re-broken,
// with the final CR LF. An operation that changes the joined text writes
// this once, which leaves the same file as writing its change and then
// FormatData. `encoding`: that of the file the text was read from.
void ToNormalForm(std::string& joined, FileEncoding encoding);

// Reads the data file, joins its lines, re-breaks them and rewrites the file
// with a final CR LF. False when the file could not be read or written (a
// write failure has been reported to the user).
bool FormatData(const DataFile& file);

}  // namespace linkshelf
