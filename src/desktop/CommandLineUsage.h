#pragma once

#include <span>
#include <string>
#include <string_view>

// The command line's own description, in one place: --help prints it, the
// manual page linkshelf.1 is made from it at build time, and the bash
// completion offers its commands and options. The desktop's files install
// the page and the completion for the user beside the menu entry.
namespace linkshelf::cli {

struct UsageEntry {
  std::string_view synopsis;  // "list [CATEGORY]", "--file FILE"
  std::string_view text;      // one paragraph
};

inline constexpr std::string_view kProgramSummary = "bookmarks in a plain file, from the desktop and from scripts";
inline constexpr std::string_view kDescription =
    "Without a command, or with a FILE.bkm to open or TB to start in the notification area, linkshelf opens its "
    "window. With a command it works on the same bookmark file as the window, by the same rules, and never opens a "
    "window: results go to standard output, messages to standard error, and nothing else is printed.";

std::span<const UsageEntry> Commands();
std::span<const UsageEntry> Options();
std::span<const UsageEntry> ExitCodes();
inline constexpr std::string_view kVersionText = "linkshelf 1.0.0";

// The --help text.
std::string HelpText();
// The manual page, in troff's man macros.
std::string ManPage();
// The bash completion script (--completion bash).
std::string BashCompletion();

}  // namespace linkshelf::cli
