#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// Where the benchmark programs keep what they generate and what they write.
namespace linkshelf::bench {

// A folder of one program's own under the system's temporary folder; its
// generated inputs are kept there from run to run.
std::filesystem::path KeptFolder(const std::string& name);

// Within `work`, this process's outputs, apart from another run's at the
// same time.
std::filesystem::path RunFolder(const std::filesystem::path& work);

// The big-N.html browser export in `work` (or in $LINKSHELF_BIG_HTML when
// that holds one), generated once; empty when it cannot be had.
std::filesystem::path BrowserExport(const std::filesystem::path& work, std::size_t bookmarks);

}  // namespace linkshelf::bench
