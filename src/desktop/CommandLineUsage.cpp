/*
 * Keeps the wording of the command line in three constant tables and builds the --help text, the
 * manual page and the bash completion script from them. HelpText wraps each entry to a fixed width
 * itself, while ManPage escapes it and leaves the line filling to troff. BashCompletion takes just
 * the first word of a synopsis. An entry added to a table therefore appears in the help and the
 * manual page in the table's order, with no other text to change.
 */
#include "desktop/CommandLineUsage.h"

#include <array>

namespace linkshelf::cli {

namespace {

// Each synopsis starts with the word to type, ended by a blank or the end of the text, because
// BashCompletion cuts it there. The array's size is written out and has to grow with a new entry.
constexpr std::array<UsageEntry, 8> kCommands{{
    {"list [CATEGORY]",
     "Every bookmark, or those of CATEGORY (letter case aside), one a line in file order: category, name, address, "
     "description, last visit and addition date, separated by tabs (a tab inside a field is shown as a blank)."},
    {"find TEXT...",
     "The bookmarks whose record holds TEXT (the words joined by single blanks, letter case aside), as File > Find "
     "finds them: category, name, address and last visit, separated by tabs; status 1 when none is found."},
    {"add URL [--name NAME] [--category CATEGORY] [--description TEXT]",
     "Adds a bookmark to CATEGORY (which is needed), named NAME or else URL, dated today. What the window refuses "
     "is refused with the window's message."},
    {"import FILE",
     "Adds the bookmarks of a browser's HTML bookmark file (.html, .htm), an XBEL file (.xbel) or a folder of "
     "Internet shortcut files, in one batch, as File > Import does, and prints its summary."},
    {"export FILE",
     "Writes every bookmark to FILE as an HTML bookmark file (.html, .htm) or an XBEL file (.xbel), replacing it, "
     "or, for a folder (a name ending in /), as Internet shortcut files, one sub-folder per category."},
    {"open NAME-OR-URL",
     "Opens the bookmark of that name (letter case aside) or address with xdg-open, as Go! does, and records the "
     "visit."},
    {"FILE.bkm", "Opens the window on FILE.bkm, which becomes the bookmark file in use."},
    {"TB", "Starts with the window hidden and the icon in the notification area."},
}};

constexpr std::array<UsageEntry, 5> kOptions{{
    {"--file FILE",
     "Works on FILE instead of the bookmark file in use; the settings are neither read for it nor "
     "changed. Given before the command."},
    {"--json", "With list and find: one JSON object a line instead of tab-separated fields."},
    {"--completion bash", "Prints the bash completion script."},
    {"--help", "Prints this text."},
    {"--version", "Prints the version."},
}};

constexpr std::array<UsageEntry, 3> kExitCodes{{
    {"0", "Done."},
    {"1", "Refused, not found, or a file could not be read or written; the reason is on standard error."},
    {"2", "The command line is not one of the forms above."},
}};

// Troff takes a line starting with "." or "'" for a request, and "\" for an
// escape.
std::string Troff(std::string_view text) {
  // The guard is put in front after the loop, so its own backslash is not escaped again. ".bkm"
  // becomes "\&.bkm", where "\&" prints nothing but keeps the dot off the start of the line, and
  // "--file" becomes "\-\-file", so that troff does not set the dashes as hyphens.
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

// Appends `text` broken at blanks into lines of at most 78 columns, the indent counted in, and
// ends it with a newline. A word too long for a line is not split but overruns it on a line of its
// own.
void AppendWrapped(std::string& out, std::string_view text, std::string_view indent) {
  constexpr std::size_t kWidth = 78;
  std::size_t column = 0;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    if (column == 0) {
      out += indent;
      column = indent.size();
    } else if (column + 1 + word.size() > kWidth) {
      // The 1 stands for the blank before the word: at column 70 a word of 7 letters still fits,
      // ending at 78, and one of 8 starts a new line.
      out += "\n";
      out += indent;
      column = indent.size();
    } else {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    // The last word has no blank after it. Without this test npos + 1 would wrap to 0 and the same
    // word would come round forever.
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  }
  out += "\n";
}

void AppendSection(std::string& out, std::string_view title, std::span<const UsageEntry> entries) {
  out += title;
  out += ":\n";
  for (const UsageEntry& e : entries) {
    out += "  ";
    out += e.synopsis;
    out += "\n";
    AppendWrapped(out, e.text, "      ");
  }
}

void AppendManSection(std::string& out, std::string_view title, std::span<const UsageEntry> entries) {
  out += ".SH ";
  out += title;
  out += "\n";
  for (const UsageEntry& e : entries) {
    // ".TP" takes the next line as the tag and hangs what follows under it, so the synopsis must
    // stay one line and the text must come right after it.
    out += ".TP\n.B ";
    out += Troff(e.synopsis);
    out += "\n";
    out += Troff(e.text);
    out += "\n";
  }
}

}  // namespace

// The spans look into the constant tables, so they stay valid for as long as the program runs.
std::span<const UsageEntry> Commands() { return kCommands; }
std::span<const UsageEntry> Options() { return kOptions; }
std::span<const UsageEntry> ExitCodes() { return kExitCodes; }

std::string HelpText() {
  std::string out = "Usage: linkshelf [--file FILE] COMMAND [ARGUMENT...]\n       linkshelf [FILE.bkm | TB]\n\n";
  AppendWrapped(out, kDescription, "");
  out += "\n";
  AppendSection(out, "Commands", kCommands);
  out += "\n";
  AppendSection(out, "Options", kOptions);
  out += "\n";
  AppendSection(out, "Exit status", kExitCodes);
  return out;
}

std::string ManPage() {
  // The literals in this function are troff already, with their dashes escaped by hand; only the
  // shared texts go through Troff, as passing a literal through it would escape its backslashes a
  // second time.
  std::string out = ".TH LINKSHELF 1 \"\" \"";
  out += Troff(kVersionText);
  out += "\" \"User Commands\"\n.SH NAME\nlinkshelf \\- ";
  out += Troff(kProgramSummary);
  out += "\n.SH SYNOPSIS\n.B linkshelf\n[\\-\\-file FILE] COMMAND [ARGUMENT...]\n.br\n.B linkshelf\n[FILE.bkm | TB]\n";
  out += ".SH DESCRIPTION\n";
  out += Troff(kDescription);
  out += "\n";
  AppendManSection(out, "COMMANDS", kCommands);
  AppendManSection(out, "OPTIONS", kOptions);
  AppendManSection(out, "EXIT STATUS", kExitCodes);
  return out;
}

std::string BashCompletion() {
  std::string commands;
  for (const UsageEntry& e : kCommands) {
    // "list [CATEGORY]" gives "list". A synopsis without a blank is taken whole, since substr
    // accepts npos as a length.
    const std::string_view word = e.synopsis.substr(0, e.synopsis.find(' '));
    // These two stand for a file name and a start mode, not for commands. A new entry that is no
    // command has to be skipped here too.
    if (word == "FILE.bkm" || word == "TB") continue;
    if (!commands.empty()) commands += ' ';
    commands += word;
  }
  std::string options;
  for (const UsageEntry& e : kOptions) {
    if (!options.empty()) options += ' ';
    options += e.synopsis.substr(0, e.synopsis.find(' '));
  }
  // The script first looks for the command among the words before the cursor, stepping over
  // options and the value of --file. The word just before the cursor is tried next, as an option
  // waiting for its value decides what fits whatever the command is. Only then does the command
  // choose, and while there is none yet, the command words, the options and .bkm files are
  // offered.
  return "# bash completion for linkshelf\n"
         "_linkshelf() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} i command=\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case ${COMP_WORDS[i]} in\n"
         "      --file) ((i++)) ;;\n"
         "      -*) ;;\n"
         "      *) command=${COMP_WORDS[i]}; break ;;\n"
         "    esac\n"
         "  done\n"
         "  case $prev in\n"
         "    --file) COMPREPLY=($(compgen -f -X '!*.[bB][kK][mM]' -- \"$cur\") $(compgen -d -- \"$cur\")); return ;;\n"
         "    --completion) COMPREPLY=($(compgen -W bash -- \"$cur\")); return ;;\n"
         "    --category)\n"
         "      local IFS=$'\\n'\n"
         "      COMPREPLY=($(compgen -W \"$(linkshelf list 2>/dev/null | cut -f1 | sort -u)\" -- \"$cur\")); return "
         ";;\n"
         "  esac\n"
         "  case $command in\n"
         "    '') COMPREPLY=($(compgen -W \"" +
         commands + " " + options +
         "\" -- \"$cur\") $(compgen -f -X '!*.[bB][kK][mM]' -- \"$cur\")) ;;\n"
         "    list)\n"
         "      local IFS=$'\\n'\n"
         "      COMPREPLY=($(compgen -W \"$(linkshelf list 2>/dev/null | cut -f1 | sort -u)\" -- \"$cur\")) ;;\n"
         "    add) COMPREPLY=($(compgen -W \"--name --category --description\" -- \"$cur\")) ;;\n"
         "    import | export) COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
         "    open)\n"
         "      local IFS=$'\\n'\n"
         "      COMPREPLY=($(compgen -W \"$(linkshelf list 2>/dev/null | cut -f2)\" -- \"$cur\")) ;;\n"
         "  esac\n"
         "}\n"
         "complete -F _linkshelf linkshelf\n";
}

}  // namespace linkshelf::cli
