#include "cli/Cli.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "cli/ConsolePorts.h"
#include "cli/ShortcutFolders.h"
#include "cli/Usage.h"
#include "exchange/Find.h"
#include "forms/main/DetailsPanel.h"
#include "forms/main/FileCommands.h"
#include "forms/main/frmMain.h"
#include "platform/linux/IniSettings.h"
#include "platform/linux/LinuxVolumes.h"
#include "platform/linux/PosixClock.h"
#include "platform/linux/XdgOpenShell.h"
#include "store/BatchWriter.h"
#include "store/Readers.h"
#include "store/Text.h"

namespace linkshelf::cli {

namespace {

constexpr std::array<std::string_view, 6> kCommandNames = {"list", "find", "add", "import", "export", "open"};

bool IsCommand(std::string_view word) {
  return std::find(kCommandNames.begin(), kCommandNames.end(), word) != kCommandNames.end();
}

struct UsageError {
  std::string message;
};

int Usage(std::ostream& err, const std::string& message) {
  err << "linkshelf: " << message << "\nTry 'linkshelf --help'.\n";
  return 2;
}

// What a command line asks, before anything is read.
struct Request {
  std::optional<std::string> file;
  bool json = false;
  std::string command;
  std::vector<std::string> operands;
  std::optional<std::string> name, category, description;
};

std::optional<std::string> TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string& error) {
  if (i + 1 >= args.size()) {
    error = args[i] + " needs a value";
    return std::nullopt;
  }
  return args[++i];
}

// The extension of a file name in lower case, with its dot; empty for none.
std::string Extension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot);
  for (char& c : extension) c = FoldAscii(c);
  return extension;
}

// A folder of shortcut files: one that is there, or a name ending in "/".
bool IsFolderName(const std::string& path) {
  std::error_code ec;
  return !path.empty() && (path.back() == '/' || std::filesystem::is_directory(path, ec));
}

// A field as one tab-separated column: it holds no line break (a record is
// one line), and a tab would start the next column.
void AppendColumn(std::string& out, std::string_view field) {
  const std::size_t at = out.size();
  out.append(field);
  if (field.find('\t') == std::string_view::npos) return;
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), '\t', ' ');
}

void AppendJsonString(std::string& out, std::string_view text) {
  constexpr const char* kHex = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  out += '"';
}

void AppendRow(std::string& out, bool json, std::initializer_list<std::pair<const char*, std::string_view>> fields) {
  bool first = true;
  if (json) out += '{';
  for (const auto& [key, value] : fields) {
    if (json) {
      if (!first) out += ',';
      AppendJsonString(out, key);
      out += ':';
      AppendJsonString(out, value);
    } else {
      if (!first) out += '\t';
      AppendColumn(out, value);
    }
    first = false;
  }
  out += json ? "}\n" : "\n";
}

// The program's ports for one command line, and the window's model over
// them: the commands are the window's own, with no window shown.
class Session {
 public:
  Session(const Request& request, std::ostream& out, std::ostream& err)
      : out_(out), err_(err), override_(Override(request, ini_)), dialogs_(out, err) {}

  int Run(const Request& request) {
    if (!main_.File().Path()) {
      err_ << "No bookmark file has been chosen yet: start Linkshelf once to choose one, or give --file FILE.\n";
      return 1;
    }
    const std::string& c = request.command;
    // Every command works on a file that is there: a mistyped --file is
    // reported, not made anew.
    ReadResult data = main_.File().Read();
    if (data.status == ReadStatus::Missing) {
      err_ << "Linkshelf could not read the file " << main_.File().Path()->string() << ": there is no such file.\n";
      return 1;
    }
    if (data.status == ReadStatus::Failed) {
      main_.File().ReportReadFailure(data.error, "Nothing was done.");
      return 1;
    }
    if (c == "add") return Add(request);
    if (c == "list") return List(request, data.bytes);
    if (c == "find") return Find(request, data.bytes);
    if (c == "open") return Open(request, data.bytes);
    if (c == "import") return Import(request);
    return Export(request);
  }

 private:
  int List(const Request& request, const std::string& bytes) {
    const std::optional<std::string> category =
        request.operands.empty() ? std::nullopt : std::optional(request.operands[0]);
    // Written a piece at a time: a large file's listing is never held whole.
    constexpr std::size_t kPiece = 1 << 18;
    std::string text;
    text.reserve(kPiece + 4096);
    bool afterDivider = false;
    ForEachLine(bytes, [&](std::string_view line) {
      if (!afterDivider) {
        afterDivider = line == kDivider;
        return;
      }
      const std::optional<RecordView> r = ParseRecordView(line);
      if (!r || (category && !IEquals(r->category, *category))) return;
      AppendRow(text, request.json,
                {{"category", r->category},
                 {"name", r->name},
                 {"address", r->address},
                 {"description", r->description},
                 {"lastVisit", r->lastVisit},
                 {"added", r->addDate}});
      if (text.size() >= kPiece) {
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
      }
    });
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (category && !FindCategoryLine(JoinedText(bytes), *category)) {
      err_ << "There is no category named " << *category << ".\n";
      return 1;
    }
    return 0;
  }

  int Find(const Request& request, const std::string& bytes) {
    std::string what;
    for (const std::string& word : request.operands) what += (what.empty() ? "" : " ") + word;
    // Only the bookmarks: the web searches are the Find window's offers.
    const std::vector<FindEntry> found = FindBookmarks(bytes, what, EngineSettings{});
    std::string text;
    for (const FindEntry& e : found)
      AppendRow(
          text, request.json,
          {{"category", e.category()}, {"name", e.name()}, {"address", e.address()}, {"lastVisit", e.lastVisit()}});
    out_ << text;
    return found.empty() ? 1 : 0;
  }

  int Add(const Request& request) {
    const std::string& address = request.operands[0];
    Record record{*request.category, request.name.value_or(address), address, request.description.value_or(""), "",
                  clock_.ShortDate()};
    const BatchResult result = AddBookmarks(main_.File(), {record});
    if (result.status == BatchStatus::ReadFailed || result.status == BatchStatus::WriteFailed) return 1;
    const AddOutcome& outcome = result.outcomes.at(0);
    if (outcome.status == AddStatus::Refused) {
      err_ << outcome.reason << '\n';
      return 1;
    }
    if (outcome.status == AddStatus::AlreadyThere) {
      // What the script asked for is there: the same add twice is done once.
      err_ << "The bookmark was not added: " << outcome.reason << ".\n";
      return 0;
    }
    if (outcome.status == AddStatus::Skipped) {
      err_ << "The bookmark was not added: it needs a category, a name and an address.\n";
      return 1;
    }
    return dialogs_.ToldError() ? 1 : 0;
  }

  int Import(const Request& request) {
    const std::string& path = request.operands[0];
    FileCommands commands(main_, progress_);
    if (std::filesystem::is_directory(path)) {
      ImportShortcutFolder(main_.File(), dialogs_, path, clock_.ShortDate());
      return dialogs_.ToldError() ? 1 : 0;
    }
    const std::string extension = Extension(path);
    if (extension == ".xbel") {
      commands.ImportXbel(path);
    } else {
      commands.ImportNetscapeBookmark(path);
    }
    return dialogs_.ToldError() ? 1 : 0;
  }

  int Export(const Request& request) {
    const std::string& path = request.operands[0];
    FileCommands commands(main_, progress_);
    if (IsFolderName(path)) {
      ExportShortcutFolder(main_.File(), dialogs_, path);
    } else if (Extension(path) == ".xbel") {
      commands.ExportXbel(path);
    } else {
      commands.ExportNetscapeBookmarks(path);
    }
    return dialogs_.ToldError() ? 1 : 0;
  }

  int Open(const Request& request, const std::string& bytes) {
    const std::string& wanted = request.operands[0];
    const std::vector<RecordView> records = RecordViewsAfterDivider(bytes);
    auto found = std::find_if(records.begin(), records.end(),
                              [&](const RecordView& r) { return !r.name.empty() && IEquals(r.name, wanted); });
    if (found == records.end())
      found = std::find_if(records.begin(), records.end(), [&](const RecordView& r) { return r.address == wanted; });
    if (found == records.end()) {
      err_ << "No bookmark is named or addressed " << wanted << ".\n";
      return 1;
    }
    DetailsPanel panel(main_.File(), dialogs_, clock_, shell_);
    if (!panel.ShowBookmark(std::string(found->category), std::string(found->name))) return 1;
    // The panel tells why an address could not be opened.
    if (panel.btnGo_Click() == EditOutcome::NotOpened) return 1;
    return dialogs_.ToldError() ? 1 : 0;
  }

  static std::optional<FileOverrideSettings> Override(const Request& request, SettingsBackend& ini) {
    if (!request.file) return std::nullopt;
    const FileLocation location = SplitLocation(*request.file);
    return std::optional<FileOverrideSettings>(std::in_place, ini, location.folder, location.name);
  }
  SettingsBackend& Settings() { return override_ ? static_cast<SettingsBackend&>(*override_) : ini_; }

  std::ostream& out_;
  std::ostream& err_;
  IniSettings ini_;
  std::optional<FileOverrideSettings> override_;
  ConsoleDialogs dialogs_;
  PosixClock clock_;
  XdgOpenShell shell_;
  NoTray tray_;
  NoShortcuts shortcuts_;
  LinuxVolumes volumes_;
  NoForms forms_;
  NoProgress progress_;
  frmMain main_{ProgramPorts{Settings(), dialogs_, clock_, shell_, tray_, shortcuts_, volumes_, forms_}};
};

// The arguments as a request; the message of a usage error.
std::optional<Request> Parse(const std::vector<std::string>& args, std::string& error) {
  Request request;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--file") {
      if (!(request.file = TakeValue(args, i, error))) return std::nullopt;
    } else if (options && a == "--json") {
      request.json = true;
    } else if (options && !request.command.empty() && request.command == "add" &&
               (a == "--name" || a == "--category" || a == "--description")) {
      std::optional<std::string>& field = a == "--name"       ? request.name
                                          : a == "--category" ? request.category
                                                              : request.description;
      if (!(field = TakeValue(args, i, error))) return std::nullopt;
    } else if (options && a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return std::nullopt;
    } else if (request.command.empty()) {
      if (!IsCommand(a)) {
        error = "unknown command " + a;
        return std::nullopt;
      }
      request.command = a;
    } else {
      request.operands.push_back(a);
    }
  }
  const std::string& c = request.command;
  const std::size_t n = request.operands.size();
  if (c.empty()) {
    error = "no command given";
  } else if (c == "list" && n > 1) {
    error = "list takes at most one CATEGORY";
  } else if (c == "find" && n == 0) {
    error = "find needs the TEXT to find";
  } else if ((c == "add" || c == "import" || c == "export" || c == "open") && n != 1) {
    error = c + (c == "add" ? " takes one URL" : c == "open" ? " takes one NAME-OR-URL" : " takes one FILE");
  } else if (c == "add" && !request.category) {
    error = "add needs --category CATEGORY";
  } else if (request.json && c != "list" && c != "find") {
    error = "--json goes with list and find";
  } else if ((c == "import" || c == "export") && !IsFolderName(request.operands[0])) {
    const std::string extension = Extension(request.operands[0]);
    if (extension != ".html" && extension != ".htm" && extension != ".xbel")
      error = c + " takes a .html, .htm or .xbel file, or a folder of shortcut files";
  }
  if (!error.empty()) return std::nullopt;
  return request;
}

}  // namespace

bool IsWindowForm(const std::vector<std::string>& args) {
  if (args.empty()) return true;
  const std::string& first = args[0];
  return !(first.size() > 1 && first[0] == '-') && !IsCommand(first);
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << HelpText();
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << kVersionText << '\n';
    return 0;
  }
  if (!args.empty() && args[0] == "--completion") {
    if (args.size() != 2 || args[1] != "bash") return Usage(err, "--completion takes bash");
    out << BashCompletion();
    return 0;
  }
  std::string error;
  const std::optional<Request> request = Parse(args, error);
  if (!request) return Usage(err, error);
  Session session(*request, out, err);
  const int status = session.Run(*request);
  out.flush();
  return status;
}

}  // namespace linkshelf::cli
