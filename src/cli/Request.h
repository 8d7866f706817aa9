#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// What a command line asks, before anything is read: both programs of the
// command line parse it the same way, so a usage error reads the same
// whichever of them meets it.
namespace linkshelf::cli {

struct Request {
  std::optional<std::string> file;
  bool json = false;
  std::string command;
  std::vector<std::string> operands;
  std::optional<std::string> name, category, description;
};

bool IsCommand(std::string_view word);

// The arguments as a request; nullopt with the message of a usage error.
std::optional<Request> Parse(const std::vector<std::string>& args, std::string& error);

// The usage error as the program prints it; the exit status 2.
int Usage(std::ostream& err, const std::string& message);

// The extension of a file name in lower case, with its dot; empty for none.
std::string Extension(const std::string& path);

// A folder of shortcut files: one that is there, or a name ending in "/".
bool IsFolderName(const std::string& path);

}  // namespace linkshelf::cli
