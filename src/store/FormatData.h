#pragma once

#include <string>
#include <string_view>

#include "store/DataFile.h"

// The normal form of the data file: one category line, divider or record per
// line, no empty lines. Made without parsing: every line break goes, then a
// CR LF follows each "?>>", ">>>>" and "Links-" (see Rebreak).
namespace linkshelf {

// The three re-break passes ("?>>", then ">>>>", then "Links-") over a joined
// text, computed in one scan. A text that begins with the divider "Links-"
// still gets the divider on a line of its own.
std::string Rebreak(std::string_view joined);

// Reads the data file, joins its lines, re-breaks them and rewrites the file
// with a final CR LF. False when the file could not be read or written (a
// write failure has been reported to the user).
bool FormatData(const DataFile& file);

}  // namespace linkshelf
