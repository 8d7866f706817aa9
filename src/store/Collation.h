#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Names in the order the user's language sorts them: the collation of the
// locale the program runs in (LC_ALL, LC_COLLATE, LANG), through ICU, with
// letter case folded, accents counting only between otherwise equal names
// ("Elan" and "Élan" stand together) and digits read as numbers ("File 9"
// before "File 10"). Equal names compare equal, so a stable sort keeps
// their order.
namespace linkshelf {

class NameCollator final {
 public:
  // The user's locale; `locale` ("de", "sv_SE") names another, for tests.
  NameCollator();
  explicit NameCollator(const std::string& locale);
  ~NameCollator();
  NameCollator(const NameCollator&) = delete;
  NameCollator& operator=(const NameCollator&) = delete;

  // A key whose byte order is the collation's order: a sort of n names
  // computes n keys instead of collating at each of n log n comparisons.
  // The text is UTF-8; a byte that is not valid UTF-8 stands for U+FFFD.
  std::string Key(std::string_view utf8) const;
  // The key appended to `out`. A collator is for one thread at a time: it
  // keeps its buffer between calls.
  void AppendKey(std::string& out, std::string_view utf8) const;
  // Below zero, zero or above zero as `a` sorts before, with or after `b`.
  int Compare(std::string_view a, std::string_view b) const;

  // The order of `names` sorted: the first element is the index of the name
  // that sorts first. Names that collate equal keep their given order. The
  // same order as a stable sort by Key, made faster for the names of plain
  // ASCII (below): those sorted on keys of the collator's own, the others on
  // ICU's (on several threads when there are thousands), and the two lists
  // merged by ICU's comparison.
  std::vector<std::size_t> Order(const std::vector<std::string_view>& names) const;

  // The weights the faster sort reads from ICU's collation data (below).
  struct AsciiRanks;

 private:
  // Plain ASCII names are most of what users sort, and ICU spends most of a
  // sort's time walking their characters one by one. For a collation whose
  // ASCII characters each weigh one collation element, with no contraction
  // among them, a name's primary weights alone decide its place; a byte per
  // character of their rank in the collation, and a run of digits written as
  // its number, give a key with the same order as ICU's. Letters with an
  // accent that ICU weighs as the plain letter and then the accent take the
  // plain letter's byte, and the accents follow the name's characters.
  const AsciiRanks* Ranks() const;
  // The name's key written at `out` (three bytes a character at most); its
  // end, or null for a name ICU must weigh.
  static char* WriteAsciiKey(char* out, std::string_view name, const AsciiRanks& ranks);

  void* collator_ = nullptr;  // ICU's UCollator; none when ICU could not open one (then bytes compare)
  mutable std::u16string utf16_;
  mutable std::unique_ptr<const AsciiRanks> ranks_;  // made on the first sort that can use it
  mutable bool ranksTried_ = false;
  // Copies of the collator for a sort's other threads, kept for the next.
  mutable std::vector<std::unique_ptr<void, void (*)(void*)>> clones_;
};

}  // namespace linkshelf
