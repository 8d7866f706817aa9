// The linkshelf program: the command-line forms here, without the toolkit;
// the window's forms by handing over to the window program beside it, so a
// script's call never loads a GUI library, and import and export to the
// exchange program beside it, so the other commands never load the XML
// library either.

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/Cli.h"

namespace {

// Execs `program` from this program's folder with the same arguments; it
// names itself in its argv[0].
int HandOver(const char* program, const char* what, char** argv) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::cerr << "Linkshelf could not find its own program file: " << ec.message() << ".\n";
    return 1;
  }
  const std::string path = (self.parent_path() / program).string();
  std::vector<char*> args;
  args.push_back(const_cast<char*>(path.c_str()));
  for (char** a = argv + 1; *a != nullptr; ++a) args.push_back(*a);
  args.push_back(nullptr);
  ::execv(path.c_str(), args.data());
  std::cerr << "Linkshelf could not start its " << what << " program " << path << ": " << std::strerror(errno) << ".\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (linkshelf::cli::IsWindowForm(args)) return HandOver(linkshelf::cli::kWindowProgram, "window", argv);
  if (linkshelf::cli::IsExchangeForm(args))
    return HandOver(linkshelf::cli::kExchangeProgram, "import and export", argv);
  // Dates as the user's locale writes them.
  std::setlocale(LC_TIME, "");
  std::ios::sync_with_stdio(false);
  return linkshelf::cli::Run(args, std::cout, std::cerr);
}
