#pragma once

#include <ostream>
#include <string>
#include <vector>

// The command line for scripts and launchers: list, find, add, import,
// export and open, on the window's own core (the same data file, rules,
// batch writer and messages), without a window and without the toolkit.
namespace linkshelf::cli {

// The programs linkshelf hands forms over to, looked for beside it.
inline constexpr const char* kWindowProgram = "linkshelf-window";
inline constexpr const char* kExchangeProgram = "linkshelf-exchange";

// Whether the arguments are the window's: none, a FILE.bkm, "TB", or any
// other word that is neither a command nor an option (the window ignores
// what it does not know, as it always has).
bool IsWindowForm(const std::vector<std::string>& args);

// Whether the arguments are a well-formed import or export, which
// linkshelf-exchange runs (cli/Exchange.h). A malformed one is Run's to
// refuse.
bool IsExchangeForm(const std::vector<std::string>& args);

// Runs a command-line form other than import and export; the exit status
// (0 done, 1 refused, not found or failed, 2 not a form of the command line).
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace linkshelf::cli
