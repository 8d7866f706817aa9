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

// A piece as read, with the line carried over from the one before at its
// start, and the rows made of it.
struct Slot {
  std::unique_ptr<char[]> text;
  std::size_t capacity = 0;
  std::vector<std::pair<std::size_t, std::size_t>> stretches;  // [begin, end) of `text`
  OutText rows;
  std::vector<FedRows> fed;
  bool endsAfterDivider = false;
  std::uintmax_t offset = 0;           // in the file, of the piece's own first byte
  std::atomic<std::uint32_t> done{0};  // 1 once its rows are made

  char* Room(std::size_t n) {
    if (n > capacity) {
      capacity = std::max(n, capacity * 2);
      text = std::make_unique_for_overwrite<char[]>(capacity);
    }
    return text.get();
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

// The pieces go round a ring of slots: piece n in slot n modulo its size,
// which it is read into once the piece before it there has been handed on.
class Pipeline {
 public:
  Pipeline(std::size_t slots, std::size_t rowsRoom, std::uintmax_t fileSize) : ring_(slots), half_(fileSize / 2) {
    for (Slot& slot : ring_) slot.rows.Room(rowsRoom);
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

  // The slot of the next piece; rows made meanwhile are handed on. nullptr
  // once the taker wants no more.
  Slot* Next(PieceRowsTaker& taker) {
    while (submitted_.load(std::memory_order_relaxed) - taken_ == ring_.size() && !refused_) TakeFirst(taker);
    if (refused_) return nullptr;
    return &ring_[submitted_.load(std::memory_order_relaxed) % ring_.size()];
  }

  // The slot Next gave, to be made into rows (else it is given again).
  void Submit(Slot* slot) {
    slot->done.store(0, std::memory_order_relaxed);
    submitted_.fetch_add(1, std::memory_order_release);
    Changed();
  }

  // Every submitted piece's rows handed on (or dropped once refused).
  void Drain(PieceRowsTaker& taker) {
    while (taken_ < submitted_.load(std::memory_order_relaxed)) TakeFirst(taker);
  }
  bool Refused() const { return refused_; }

 private:
  void Changed() {
    changes_.fetch_add(1, std::memory_order_release);
    changes_.notify_all();
  }

  void TakeFirst(PieceRowsTaker& taker) {
    Slot& slot = ring_[taken_ % ring_.size()];
    WaitFor(slot.done, [&slot] { return slot.done.load(std::memory_order_acquire) != 0; });
    ++taken_;
    if (!refused_ && !taker.Take(slot.rows.View(), slot.fed, slot.offset < half_)) refused_ = true;
  }

  void Work() {
    for (;;) {
      std::size_t piece = 0;
      bool afterDivider = false;
      // Whether a piece begins after the divider is known once a piece
      // before it ended there, or once all before it are done.
      const auto claimable = [&] {
        if (stop_.load(std::memory_order_acquire)) return true;
        piece = claimed_.load(std::memory_order_acquire);
        if (piece >= submitted_.load(std::memory_order_acquire)) return false;
        afterDivider = dividerSeen_.load(std::memory_order_acquire);
        return afterDivider || known_.load(std::memory_order_acquire) == piece;
      };
      for (;;) {
        WaitFor(changes_, claimable);
        if (stop_.load(std::memory_order_acquire)) return;
        if (claimed_.compare_exchange_strong(piece, piece + 1, std::memory_order_acq_rel)) break;
      }
      Slot& slot = ring_[piece % ring_.size()];
      Make(slot, afterDivider);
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
  }

  static void Make(Slot& slot, bool afterDivider) {
    TabRows rows(kNoCategory);
    if (afterDivider) rows.StartAfterDivider();
    slot.rows.Clear();
    slot.fed.resize(slot.stretches.size());
    std::size_t made = 0;
    for (const auto& [begin, end] : slot.stretches) {
      FedRows& fed = slot.fed[made++];
      fed.windows.clear();
      std::string_view text(slot.text.get() + begin, end - begin);
      fed.utf8 = IsValidUtf8(text);
      if (!fed.utf8) break;
      bool ascii = true;
      while (!text.empty()) {
        bool windowAscii = true;
        text.remove_prefix(rows.Append(text, slot.rows, windowAscii));
        ascii = ascii && windowAscii;
        fed.windows.push_back({slot.rows.Size(), ascii});
      }
    }
    slot.fed.resize(made);
    slot.endsAfterDivider = rows.AfterDivider();
  }

  std::vector<Slot> ring_;
  std::size_t taken_ = 0;  // pieces handed on; this thread's alone
  std::uintmax_t half_ = 0;
  bool refused_ = false;

  std::atomic<std::size_t> submitted_{0};
  std::atomic<std::size_t> claimed_{0};
  std::atomic<std::size_t> known_{0};  // until the divider is seen: the piece whose start is known
  std::atomic<bool> dividerSeen_{false};
  std::atomic<bool> stop_{false};
  std::atomic<std::uint32_t> changes_{0};
  std::vector<std::jthread> threads_;
};

// Cuts the piece of `filled` bytes read after `kept` at the start of `slot`
// into stretches as ReadTextInPieces feeds them: the carried line completed
// up to its line end, then the whole lines after it; what is left over is
// carried to the next piece in `kept`.
void Cut(Slot& slot, std::string& kept, std::size_t filled) {
  const char* const text = slot.text.get();
  const std::size_t size = kept.size() + filled;
  std::size_t from = kept.size();
  slot.stretches.clear();
  if (!kept.empty()) {
    const void* found = std::memchr(text + from, '\r', filled);
    const std::size_t cr = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text) : size;
    if (cr + 1 >= size) {
      kept.assign(text, size);
      return;
    }
    const std::size_t end = cr + (text[cr + 1] == '\n' ? 2 : 1);
    slot.stretches.emplace_back(0, end);
    from = end;
  }
  const std::string_view rest(text + from, size - from);
  const std::size_t cr = rest.size() >= 2 ? rest.rfind('\r', rest.size() - 2) : std::string_view::npos;
  const std::size_t cut = cr == std::string_view::npos ? 0 : cr + (rest[cr + 1] == '\n' ? 2 : 1);
  if (cut > 0) slot.stretches.emplace_back(from, from + cut);
  kept.assign(rest.substr(cut));
}

}  // namespace

PipelineShape DefaultPipelineShape() {
  PipelineShape shape;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int count = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  // One worker beside the reading thread gains nothing; a third one was
  // not found to gain more, the reading thread being as busy as two.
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
  Pipeline pipeline(shape.workers + 2, shape.piece + shape.piece / 4, reader.SizeAtOpen());
  std::uintmax_t offset = 0;
  if (!pipeline.Start(shape.workers)) return std::nullopt;
  std::string kept;
  ReadResult result;
  for (;;) {
    Slot* slot = pipeline.Next(taker);
    if (!slot) break;
    char* const text = slot->Room(kept.size() + shape.piece);
    std::memcpy(text, kept.data(), kept.size());
    std::size_t filled = 0;
    result = reader.Fill(text + kept.size(), shape.piece, filled);
    if (result.status != ReadStatus::Ok || filled == 0) break;
    slot->offset = offset;
    offset += filled;
    Cut(*slot, kept, filled);
    if (!slot->stretches.empty()) pipeline.Submit(slot);
    if (filled < shape.piece) break;
  }
  if (result.status == ReadStatus::Ok && !kept.empty()) {
    if (Slot* slot = pipeline.Next(taker)) {
      std::memcpy(slot->Room(kept.size()), kept.data(), kept.size());
      slot->stretches.assign({{0, kept.size()}});
      slot->offset = offset;
      pipeline.Submit(slot);
    }
  }
  pipeline.Drain(taker);
  refused = pipeline.Refused();
  return refused ? ReadResult{} : result;
}

}  // namespace linkshelf::cli
