#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "store/FileIO.h"

// The rows of `linkshelf list` made on several threads: each thread, the
// calling one among them, reads a piece of the file into one of a few
// buffers used over and over and makes the piece's rows, and the rows go
// out in the file's order on the calling thread.
namespace linkshelf::cli {

// Where the rows of one window of a fed stretch end in its piece's rows,
// and whether every byte of the stretch up to there is ASCII.
struct WindowMark {
  std::size_t rowsEnd;
  bool ascii;
};

// One stretch of whole lines, in the file's order.
struct FedRows {
  bool utf8 = true;  // false: not UTF-8, and nothing was made of it
  std::vector<WindowMark> windows;
};

// Takes the rows piece by piece, in the file's order.
class PieceRowsTaker {
 public:
  virtual ~PieceRowsTaker() = default;
  // The rows of one piece and its stretches in order; `early`: the piece
  // begins in the first half of the file. False when no more are wanted (a
  // stretch was not UTF-8, say).
  virtual bool Take(std::string_view rows, const std::vector<FedRows>& fed, bool early) = 0;
};

struct PipelineShape {
  unsigned workers = 0;  // 0: never
  std::size_t piece = std::size_t{1} << 16;
  std::size_t smallest = 0;  // smaller files are read on one thread
};

// The shape for this machine: two workers where this process may run on
// three processors or more, else none.
PipelineShape DefaultPipelineShape();

// The shape `linkshelf list` uses: DefaultPipelineShape unless a test set
// another for its lifetime.
const PipelineShape& ListShape();
class ListShapeForTests {
 public:
  explicit ListShapeForTests(const PipelineShape& shape);
  ~ListShapeForTests();
  ListShapeForTests(const ListShapeForTests&) = delete;
  ListShapeForTests& operator=(const ListShapeForTests&) = delete;

 private:
  std::optional<PipelineShape> before_;
};

// The tab-separated rows of every record of the file at `path`, without a
// category, handed to `taker` a stretch of whole lines at a time.
// nullopt when nothing was done, the file being too small or no thread to
// be had: the caller reads it on its own. Otherwise the read's result, or
// `refused` set when the taker wanted no more, the result then saying
// nothing.
std::optional<ReadResult> ListInPieces(const std::filesystem::path& path, const PipelineShape& shape,
                                       PieceRowsTaker& taker, bool& refused);

}  // namespace linkshelf::cli
