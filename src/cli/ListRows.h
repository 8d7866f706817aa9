#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The tab-separated rows of `linkshelf list`, made from the data file's
// text as it is read.
namespace linkshelf::cli {

// Text on its way to standard output. It grows without first filling what
// is about to be copied in, as a listing copies nearly every byte of the
// file through here.
class OutText {
 public:
  char* Grow(std::size_t n) {
    char* at = Room(n);
    size_ += n;
    return at;
  }
  // Room for `n` more bytes and a few beyond, which a writer of whole
  // sixteen-byte blocks may overwrite; Commit says how many it kept.
  char* Room(std::size_t n) {
    if (n + kSlack > capacity_ - size_) Reserve(n + kSlack);
    return data_.get() + size_;
  }
  void Commit(std::size_t n) { size_ += n; }
  void Append(std::string_view text);
  void Append(char c) { *Grow(1) = c; }
  std::string_view View() const { return {data_.get(), size_}; }
  std::size_t Size() const { return size_; }
  void Clear() { size_ = 0; }

 private:
  static constexpr std::size_t kSlack = 64;
  void Reserve(std::size_t n);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The rows of the records after the divider, fed the text in whole lines:
// category, name, address, description, last visit and add date, a tab
// between each two, a tab inside a field shown as a space.
class TabRows {
 public:
  explicit TabRows(const std::optional<std::string>& category) : category_(category) {}

  // Appends the rows of the first lines of `text`, as many as fill about
  // kWindow bytes (at least one line), to `out`; how many bytes of `text`
  // they took. `ascii` tells whether every byte of them is ASCII.
  std::size_t Append(std::string_view text, OutText& out, bool& ascii);
  // The text starts again: the divider is to be found again.
  void Restart() { afterDivider_ = false; }
  // For a text taken up part way: whether its divider lies behind.
  void StartAfterDivider() { afterDivider_ = true; }
  bool AfterDivider() const { return afterDivider_; }

  static constexpr std::size_t kWindow = std::size_t{1} << 18;

  // Whether the usual record is copied in the widest steps the processor
  // has (the default) or in sixteen-byte steps, which every x86-64 has: the
  // tests take both ways on any processor.
  void SetWideSteps(bool wide) { wideSteps_ = wide; }

 private:
  static std::size_t LineEnd(std::string_view window, std::size_t from);
  static bool AllAscii(std::string_view text);
  void SlowRow(std::string_view line, OutText& out) const;

  const std::optional<std::string>& category_;
  bool afterDivider_ = false;
  bool wideSteps_ = true;
};

}  // namespace linkshelf::cli
