// Writes a generated data file, for trying the program on a large
// collection: linkshelf_gendata BOOKMARKS FILE
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "DataGenerator.h"
#include "store/FileIO.h"

// Builds the whole collection in memory before touching the output file, then reports its counts;
// exits with 2 for a wrong argument count and 1 when generating or writing fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " BOOKMARKS FILE\n";
    return 2;
  }
  try {
    // Throws on text that doesn't start with a number or is out of range, ending in the catch
    // below.
    const std::size_t bookmarks = std::stoul(argv[1]);
    const auto collection = linkshelf::bench::GenerateCollection(bookmarks);
    const auto written = linkshelf::WriteFileAtomically(argv[2], collection.bytes);
    // A failed write comes back as a value carrying its reason.
    if (!written) {
      std::cerr << argv[2] << ": " << written.error << "\n";
      return 1;
    }
    std::cout << argv[2] << ": " << collection.records.size() << " bookmarks in " << collection.categories.size()
              << " categories, " << collection.bytes.size() << " bytes\n";
  } catch (const std::exception& e) {
    std::cerr << "cannot generate: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
