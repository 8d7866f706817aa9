/*
 * Turns the program's arguments into a Request or into the message of a usage error. Parse walks
 * the words once, sorting them into options, the command and its operands, and only then checks
 * that they fit together. Apart from asking whether an operand is an existing folder, nothing here
 * looks at the disk.
 */
#include "cli/Request.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <system_error>

#include "store/Text.h"

namespace linkshelf::cli {

namespace {

constexpr std::array<std::string_view, 6> kCommandNames = {"list", "find", "add", "import", "export", "open"};

// Takes the word after args[i] as its value and moves `i` onto it, so that Parse's loop steps past
// it. The word is taken as it stands, even when it starts with "-".
std::optional<std::string> TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string& error) {
  if (i + 1 >= args.size()) {
    error = args[i] + " needs a value";
    return std::nullopt;
  }
  return args[++i];
}

}  // namespace

bool IsCommand(std::string_view word) {
  return std::find(kCommandNames.begin(), kCommandNames.end(), word) != kCommandNames.end();
}

int Usage(std::ostream& err, const std::string& message) {
  err << "linkshelf: " << message << "\nTry 'linkshelf --help'.\n";
  return 2;
}

std::string Extension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension, while
  // "a.b/Links.HTML" gives ".html".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot);
  for (char& c : extension) c = FoldAscii(c);
  return extension;
}

bool IsFolderName(const std::string& path) {
  std::error_code ec;
  // A trailing slash is enough by itself, so a folder yet to be made can be named. With `ec` a
  // failed lookup counts as no folder instead of throwing.
  return !path.empty() && (path.back() == '/' || std::filesystem::is_directory(path, ec));
}

// `error` must be empty on entry, as the last test takes any text in it for a failure.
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
      // These three are known only once the command is add; ahead of it they end as unknown
      // options. Given twice, the later value wins.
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
  // The first rule broken gives the message. The operand count is checked before the kind of file,
  // so operands[0] exists by the time it is read.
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

}  // namespace linkshelf::cli
