// The linkshelf-exchange program: linkshelf's import and export, which
// linkshelf hands over with its own arguments. Any other form is run as
// linkshelf runs it.

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Exchange.h"
#include "cli/Request.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::setlocale(LC_TIME, "");
  std::ios::sync_with_stdio(false);
  if (!linkshelf::cli::IsExchangeForm(args)) return linkshelf::cli::Run(args, std::cout, std::cerr);
  std::string error;
  return linkshelf::cli::RunExchange(*linkshelf::cli::Parse(args, error), std::cout, std::cerr);
}
