#include "cli/ListPipeline.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "cli/ListRows.h"
#include "store/TextEncoding.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace linkshelf::cli {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Read past a piece's share of the file at once, as its last line most
// often ends a little after it.
constexpr std::size_t kOverhang = 1024;

// A piece's text, read from `base` in the file on: its own lines from
// `begin` to `end`, with a little of the text around them. The rows made
// of them.
struct Slot {
  std::unique_ptr<char[]> text;
  std::size_t capacity = 0;
  std::size_t filled = 0;
  bool atEnd = false;  // the file ends after what was filled
  std::uintmax_t base = 0;
  std::size_t begin = 0, end = 0;
  ReadResult read;
  OutText rows;
  std::vector<FedRows> fed;
  bool endsAfterDivider = false;
  std::uintmax_t offset = 0;           // in the file, of the piece's share
  std::atomic<std::uint32_t> done{0};  // 1 once its rows are made

  // Reads on for at least `more` bytes, keeping what is there.
  bool ReadOn(const PieceReader& reader, std::size_t more) {
    if (filled + more > capacity) {
      const std::size_t grown = std::max(filled + more, capacity * 2);
      auto bigger = std::make_unique_for_overwrite<char[]>(grown);
      if (filled > 0) std::memcpy(bigger.get(), text.get(), filled);
      text = std::move(bigger);
      capacity = grown;
    }
    std::size_t got = 0;
    read = reader.FillAt(text.get() + filled, capacity - filled, base + filled, got);
    filled += got;
    atEnd = atEnd || filled < capacity;
    return read.status == ReadStatus::Ok;
  }

  // The first place at or after `from` that a line begins at, reading on as
  // far as that needs; npos when the file ends first (or the read failed).
  // A line begins after a CR, and after the LF when one follows it.
  std::size_t LineStart(const PieceReader& reader, std::size_t from) {
    std::size_t at = from >= 2 ? from - 2 : 0;
    for (;;) {
      const void* found = at < filled ? std::memchr(text.get() + at, '\r', filled - at) : nullptr;
      if (found == nullptr || static_cast<const char*>(found) + 1 == text.get() + filled) {
        if (atEnd) return found == nullptr || filled < from ? npos : filled;
        if (found == nullptr) at = filled;
        if (!ReadOn(reader, std::max(capacity, kOverhang))) return npos;
        continue;
      }
      const auto cr = static_cast<std::size_t>(static_cast<const char*>(found) - text.get());
      const std::size_t start = cr + 1 + (text[cr + 1] == '\n');
      if (start >= from) return start;
      at = cr + 1;
    }
  }
};

const std::optional<std::string> kNoCategory;

// Waits until `ready` holds: first by looking again and again, as a piece
// takes tens of microseconds and waking a sleeping thread costs as much;
// then asleep on `changes`, should the wait be long (fewer processors than
// threads, say).
constexpr unsigned kSpins = 1u << 14;

template <typename T, typename Ready>
void WaitFor(const std::atomic<T>& changes, Ready ready) {
  // A thread just started often shares its processor with the one that
  // started it for a while: yielding lets the other one on.
  for (unsigned i = 0; i < kSpins; ++i) {
    if (ready()) return;
    if (i % 64 == 63) {
      std::this_thread::yield();
    } else {
#if defined(__SSE2__)
      _mm_pause();
#endif
    }
  }
  for (;;) {
    const T seen = changes.load(std::memory_order_acquire);
    if (ready()) return;
    changes.wait(seen, std::memory_order_acquire);
  }
}

// The file is cut into pieces of equal shares; a piece's lines are those
// that begin in its share (the last one's: every line after), so each
// thread finds its piece's lines from the piece's own text. Any thread
// takes the next piece, reads it and makes its rows, the calling thread
// among them; piece n goes in slot n modulo the ring's size, once the
// piece before it there has been handed on. Only the calling thread hands
// rows on, in the file's order.
class Pipeline {
 public:
  Pipeline(const PieceReader& reader, std::size_t piece, std::size_t slots)
      : reader_(reader),
        piece_(piece),
        pieces_(std::max<std::size_t>(1, (reader.SizeAtOpen() + piece - 1) / piece)),
        half_(reader.SizeAtOpen() / 2),
        ring_(slots) {
    for (Slot& slot : ring_) {
      slot.rows.Room(piece + piece / 4);
      slot.capacity = piece + 2 + kOverhang;
      slot.text = std::make_unique_for_overwrite<char[]>(slot.capacity);
    }
  }
  ~Pipeline() {
    stop_.store(true, std::memory_order_release);
    Changed();
    threads_.clear();
  }

  // False when not one thread could be started.
  bool Start(unsigned workers) {
    try {
      for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    }
    return !threads_.empty();
  }

  // Every piece's rows handed on, until a read fails or the taker wants no
  // more. The failed read's result, else none.
  ReadResult Run(PieceRowsTaker& taker) {
    std::size_t taken = 0;
    while (taken < pieces_) {
      Slot& first = ring_[taken % ring_.size()];
      if (first.done.load(std::memory_order_acquire) != 0) {
        if (first.read.status != ReadStatus::Ok) return first.read;
        if (!taker.Take(first.rows.View(), first.fed, first.offset < half_)) {
          refused_ = true;
          return {};
        }
        first.done.store(0, std::memory_order_relaxed);
        taken_.store(++taken, std::memory_order_release);
        Changed();
        continue;
      }
      if (std::size_t piece = 0; Claim(piece)) {
        Make(piece);
        continue;
      }
      WaitFor(first.done, [&first] { return first.done.load(std::memory_order_acquire) != 0; });
    }
    return {};
  }

  bool Refused() const { return refused_; }

 private:
  void Changed() {
    changes_.fetch_add(1, std::memory_order_release);
    changes_.notify_all();
  }

  // The next piece, if its slot is free.
  bool Claim(std::size_t& piece) {
    piece = claimed_.load(std::memory_order_acquire);
    while (piece < pieces_ && piece < taken_.load(std::memory_order_acquire) + ring_.size())
      if (claimed_.compare_exchange_weak(piece, piece + 1, std::memory_order_acq_rel)) return true;
    return false;
  }

  void Work() {
    for (;;) {
      std::size_t piece = 0;
      WaitFor(changes_, [&] { return stop_.load(std::memory_order_acquire) || Claim(piece); });
      if (stop_.load(std::memory_order_acquire)) return;
      Make(piece);
    }
  }

  void Make(std::size_t piece) {
    Slot& slot = ring_[piece % ring_.size()];
    Read(slot, piece);
    // Whether a piece begins after the divider is known once a piece
    // before it ended there, or once all before it are done.
    bool afterDivider = false;
    WaitFor(changes_, [&] {
      afterDivider = dividerSeen_.load(std::memory_order_acquire);
      return afterDivider || known_.load(std::memory_order_acquire) == piece || stop_.load(std::memory_order_acquire);
    });
    slot.fed.clear();
    slot.rows.Clear();
    slot.endsAfterDivider = afterDivider;
    if (slot.read.status == ReadStatus::Ok && slot.begin < slot.end) Rows(slot, afterDivider);
    if (!afterDivider) {
      if (slot.endsAfterDivider)
        dividerSeen_.store(true, std::memory_order_release);
      else
        known_.store(piece + 1, std::memory_order_release);
      Changed();
    }
    slot.done.store(1, std::memory_order_release);
    slot.done.notify_one();
  }

  // The piece's text and where its lines begin and end in it: from the
  // first line that begins in its share to the first that begins after it.
  void Read(Slot& slot, std::size_t piece) {
    const std::uintmax_t from = std::uintmax_t{piece} * piece_;
    const bool last = piece + 1 == pieces_;
    slot.offset = from;
    slot.base = from - std::min<std::uintmax_t>(from, 2);
    slot.filled = 0;
    slot.atEnd = false;
    slot.begin = slot.end = 0;
    const auto share = static_cast<std::size_t>(from - slot.base);
    if (!slot.ReadOn(reader_, share + piece_ + kOverhang)) return;
    const std::size_t begin = piece == 0 ? 0 : slot.LineStart(reader_, share);
    if (begin == npos || (!last && begin >= share + piece_)) return;
    std::size_t end = npos;
    if (!last) end = slot.LineStart(reader_, share + piece_);
    while (end == npos && slot.read.status == ReadStatus::Ok && !slot.atEnd)
      slot.ReadOn(reader_, std::max(slot.capacity, kOverhang));
    if (slot.read.status != ReadStatus::Ok) return;
    slot.begin = begin;
    slot.end = end == npos ? slot.filled : end;
  }

  // Text of ASCII alone is UTF-8: only a piece that is not needs the check,
  // its rows being dropped when it fails.
  static void Rows(Slot& slot, bool afterDivider) {
    TabRows rows(kNoCategory);
    if (afterDivider) rows.StartAfterDivider();
    FedRows& fed = slot.fed.emplace_back();
    const std::string_view piece(slot.text.get() + slot.begin, slot.end - slot.begin);
    std::string_view text = piece;
    bool ascii = true;
    while (!text.empty()) {
      bool windowAscii = true;
      text.remove_prefix(rows.Append(text, slot.rows, windowAscii));
      ascii = ascii && windowAscii;
      fed.windows.push_back({slot.rows.Size(), ascii});
    }
    slot.endsAfterDivider = rows.AfterDivider();
    fed.utf8 = ascii || IsValidUtf8(piece);
    if (!fed.utf8) {
      fed.windows.clear();
      slot.rows.Clear();
    }
  }

  const PieceReader& reader_;
  const std::size_t piece_;
  const std::size_t pieces_;
  const std::uintmax_t half_;
  std::vector<Slot> ring_;
  bool refused_ = false;

  std::atomic<std::size_t> taken_{0};  // pieces handed on
  std::atomic<std::size_t> claimed_{0};
  std::atomic<std::size_t> known_{0};  // until the divider is seen: the piece whose start is known
  std::atomic<bool> dividerSeen_{false};
  std::atomic<bool> stop_{false};
  std::atomic<std::uint32_t> changes_{0};
  std::vector<std::jthread> threads_;
};

}  // namespace

PipelineShape DefaultPipelineShape() {
  PipelineShape shape;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int count = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  // Two threads beside the calling one, where three processors may be
  // used. On two, one beside it was not found to gain: it was often started
  // only after the calling thread had done most pieces itself.
  shape.workers = count >= 3 ? 2 : 0;
  shape.smallest = std::size_t{3} << 20;
  return shape;
}

namespace {
std::optional<PipelineShape> shapeForTests;
}

const PipelineShape& ListShape() {
  static const PipelineShape shape = DefaultPipelineShape();
  return shapeForTests ? *shapeForTests : shape;
}

ListShapeForTests::ListShapeForTests(const PipelineShape& shape) : before_(shapeForTests) { shapeForTests = shape; }
ListShapeForTests::~ListShapeForTests() { shapeForTests = before_; }

std::optional<ReadResult> ListInPieces(const std::filesystem::path& path, const PipelineShape& shape,
                                       PieceRowsTaker& taker, bool& refused) {
  refused = false;
  if (shape.workers == 0) return std::nullopt;
  PieceReader reader;
  if (ReadResult opened = reader.Open(path); opened.status != ReadStatus::Ok) return opened;
  if (reader.SizeAtOpen() < shape.smallest) return std::nullopt;
  Pipeline pipeline(reader, shape.piece, 2 * (shape.workers + 1));
  if (!pipeline.Start(shape.workers)) return std::nullopt;
  const ReadResult result = pipeline.Run(taker);
  refused = pipeline.Refused();
  return result;
}

}  // namespace linkshelf::cli
