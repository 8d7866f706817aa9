#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "forms/category_fixture.h"

// Random collections driven by random clicks and scroll-bar changes: after
// every step the column must keep its shape, show the right records and
// keep both scroll directions usable. Seeds are fixed, so a failure names
// the seed and the steps that led to it.
namespace linkshelf {
namespace {

using namespace linkshelf::testing;

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Between(1, 100) <= percent; }

  std::string CollectionText() {
    const int count = Chance(15) ? Between(0, 4) : Between(5, 17);
    std::vector<std::string> categories;
    for (int i = 1; i <= count; ++i) categories.push_back("c" + std::to_string(i));
    if (Chance(30)) categories.insert(categories.begin() + Between(0, count), "News");
    if (Chance(30))
      categories.insert(categories.begin() + Between(0, static_cast<int>(categories.size())), "Sports News");
    if (Chance(10)) categories.push_back("news");  // another category, differing only in case

    std::vector<std::string> records;
    for (const auto& category : categories) {
      const int size = Chance(40) ? Between(9, 15) : Between(0, 4);
      for (int i = 1; i <= size; ++i) {
        std::string text = category;
        if (Chance(15))
          std::transform(text.begin(), text.end(), text.begin(),
                         [](char c) { return static_cast<char>(std::toupper(c)); });
        std::string name = Chance(5) ? "" : category + "-" + std::to_string(Chance(8) ? 1 : i);
        records.push_back(EntryLine({text, name}));
      }
    }
    if (Chance(20)) records.push_back("c1>>NoAddressField");
    std::shuffle(records.begin(), records.end(), rng_);

    std::string out;
    auto line = [&](const std::string& l) {
      if (Chance(5)) out += "\r\n";
      out += l + "\r\n";
    };
    for (const auto& c : categories) line(c + "?>>");
    if (Chance(5) && !categories.empty()) line(categories.front() + "?>>");  // a repeated category line
    if (Chance(5)) line("?>>");
    if (!Chance(10)) line("Links-");
    for (const auto& r : records) line(r);
    return out;
  }

 private:
  std::mt19937 rng_;
};

TEST(ColumnInvariantTest, HoldAfterEveryStepOfRandomSequences) {
  constexpr unsigned kSequences = 300;
  constexpr int kSteps = 60;
  for (unsigned seed = 1; seed <= kSequences; ++seed) {
    Generator gen(seed);
    BrowserFixture f;
    std::string content = gen.CollectionText();
    f.Load(content);
    std::ostringstream log;
    log << "seed " << seed << ":";
    ASSERT_TRUE(ColumnIsConsistent(f.browser, content)) << log.str() << " after loading";

    for (int step = 0; step < kSteps; ++step) {
      const int action = gen.Between(1, 100);
      auto& bar = f.browser.VScroll1;
      if (action <= 40) {
        const int n = gen.Between(1, kSlots);
        log << " click" << n;
        f.browser.Cat_Click(n);
      } else if (action <= 60) {
        log << " down";
        f.ArrowDown();
      } else if (action <= 80) {
        log << " up";
        f.ArrowUp();
      } else if (action <= 92) {
        const int value = bar.value + (gen.Chance(50) ? 1 : -1) * gen.Between(2, 6);
        log << " jump" << value;
        f.browser.SetScrollValue(value);
      } else if (action <= 94) {
        log << " closeall";
        f.browser.CloseAllCat();
      } else if (action <= 97) {
        log << " reset";
        f.browser.ResetCategories();
      } else {
        // The file changed (an add, a delete, another file opened): the
        // column is rebuilt, and a delete loads it once more.
        content = gen.CollectionText();
        f.Write(content);
        log << " newfile";
        f.browser.ResetCategories();
        if (gen.Chance(50)) f.browser.LoadCategory();
      }
      ASSERT_TRUE(ColumnIsConsistent(f.browser, content)) << log.str();
    }
  }
}

}  // namespace
}  // namespace linkshelf
