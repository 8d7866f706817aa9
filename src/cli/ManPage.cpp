// Writes the manual page linkshelf.1 from the --help text's table, at build
// time, so the two never differ.

#include <fstream>
#include <iostream>

#include "desktop/CommandLineUsage.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: linkshelf_manpage OUTPUT\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << linkshelf::cli::ManPage();
  out.close();
  return out ? 0 : 1;
}
