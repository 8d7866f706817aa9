#include "store/FormatData.h"

#include "store/Text.h"

namespace linkshelf {

namespace {

// The three passes, one after the other, each insert CR LF after the
// occurrences of their marker, where a pass is switched on or off for good
// by its first occurrence (one that starts at the second character or later
// and is followed by at least two characters). All three are decided in a
// single walk over the text: every occurrence is noticed at its last
// character, when everything that decides it is already known.
//
// - A CR LF inserted by one pass splits any later pass's occurrence that
//   straddles it ("?>>" + ">>" is no longer ">>>>"), and a pass's own CR LF
//   splits its overlapping occurrences, so each pass takes non-overlapping
//   occurrences from left to right that no earlier break falls inside.
// - The "followed by two characters" test of a later pass would count the
//   CR LFs of earlier passes after the occurrence too, but none can fall in
//   the last two characters behind an occurrence: "?>>", ">>>>" and "Links-"
//   cannot end there without overlapping it in a way their characters rule
//   out. The original text's length therefore decides.
class Pass {
 public:
  Pass(std::string_view marker, std::size_t firstStart) : marker_(marker), firstStart_(firstStart) {}

  // True when the occurrence ending just before `end` gets a CR LF.
  // `lastForeignBreak` is the latest break of an earlier pass before `end`
  // (0: none).
  bool BreaksAt(std::string_view text, std::size_t end, std::size_t lastForeignBreak) {
    if (state_ == State::Off || end < marker_.size()) return false;
    const std::size_t start = end - marker_.size();
    if (start < firstStart_ || start < lastEnd_ || lastForeignBreak > start) return false;
    if (!IEquals(text.substr(start, marker_.size()), marker_)) return false;
    if (state_ == State::Undecided) state_ = text.size() - end >= 2 ? State::On : State::Off;
    if (state_ == State::Off) return false;
    lastEnd_ = end;
    return true;
  }

 private:
  enum class State { Undecided, On, Off };
  std::string_view marker_;
  std::size_t firstStart_;
  State state_ = State::Undecided;
  std::size_t lastEnd_ = 0;
};

}  // namespace

std::string Rebreak(std::string_view joined) {
  Pass categories(kCategoryMark, 1);
  Pass records(kTerminator, 1);
  // An occurrence at the first character is never found by the pass rule,
  // which leaves a text that begins with the divider (every category line
  // deleted) with the divider joined to the first record. Letting the
  // divider pass see an occurrence at the very start mends that; nothing
  // else changes, since such a text cannot start with "?>>" or ">>>>".
  Pass dividers(kDivider, 0);

  std::string out;
  out.reserve(joined.size() + joined.size() / 16 + 8);
  std::size_t lastBreak1 = 0;  // latest CR LF of the "?>>" pass (0: none yet)
  for (std::size_t i = 0; i < joined.size(); ++i) {
    out += joined[i];
    const std::size_t end = i + 1;
    const std::size_t before1 = lastBreak1;
    int breaks = 0;
    if (categories.BreaksAt(joined, end, 0)) {
      ++breaks;
      lastBreak1 = end;
    }
    if (records.BreaksAt(joined, end, before1)) ++breaks;
    // Every break of the first two passes follows a ">", which "Links-"
    // does not hold, so none can fall inside an occurrence of it.
    if (dividers.BreaksAt(joined, end, 0)) ++breaks;
    for (; breaks > 0; --breaks) out += kCrLf;
  }
  return out;
}

bool FormatData(const DataFile& file) {
  const ReadResult read = file.Read();
  if (read.status != ReadStatus::Ok) return false;
  std::string text = Rebreak(JoinLines(SplitLines(read.bytes)));
  text += kCrLf;
  return file.Rewrite(text);
}

}  // namespace linkshelf
