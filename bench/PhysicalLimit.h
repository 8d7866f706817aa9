#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What any program must do to read its inputs and leave its output, and no
// more: each input read once from start to end through one buffer kept for
// the run (no buffer of the file's size to allocate and fault in), and the
// output written with one call into a new file and synced. No temporary and
// no rename: that is this program's choice for a safe replacement, measured
// by the project's own floors.
namespace linkshelf::bench {

// The bytes read from `path`, or -1 when it could not be read.
std::int64_t ReadSequentially(const std::filesystem::path& path);

// Writes `bytes` into the new file `path` (which must not exist) and syncs
// it; false on failure.
bool WriteAndSync(const std::filesystem::path& path, std::string_view bytes);

// Runs this program again with `arguments` (after the program's own path)
// and returns the seconds the child printed on its standard output: the
// time of the one operation it was asked to do in a process that has done
// nothing else. nullopt (and `error` set) when the child failed.
std::optional<double> SecondsInFreshProcess(const std::vector<std::string>& arguments, std::string& error);

// For that child: the seconds between two steady-clock readings, printed as
// the parent reads them.
void PrintSeconds(double seconds);
double SecondsNow();

}  // namespace linkshelf::bench
