/*
 * Builds a synthetic bookmark file that depends only on the size and the seed. GenerateCollection
 * draws category names, spreads the adds over a time line, sorts them, turns each into a record
 * and finally joins category lines, marker line and record lines into the file's bytes. One Rng is
 * passed by reference through all the helpers, so the order and number of draws are part of the
 * result: one draw added, removed or moved changes everything after it. Each field passes
 * RequireLegal before it is used, because the format has no escaping here.
 */
#include "DataGenerator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <initializer_list>
#include <random>
#include <set>
#include <stdexcept>
#include <string_view>

#include "store/Text.h"

namespace linkshelf::bench {

namespace {

// std::mt19937's output is fixed by the standard, unlike the standard
// distributions, so every draw goes through these few helpers to keep the
// files identical across standard libraries.
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : engine_(seed) {}
  // Takes one draw, except for n of 0, which gives 0 and leaves the engine untouched.
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(engine_() % n); }
  // Percent(25) holds for the draws 0 to 24 out of 0 to 99.
  bool Percent(unsigned p) { return Below(100) < p; }
  // Divides a 32-bit draw by 2 to the power 32, so the result can be 0 but stays below 1.
  double Unit() { return static_cast<double>(engine_()) / 4294967296.0; }
  template <std::size_t N>
  std::string_view Pick(const std::array<std::string_view, N>& words) {
    return words[Below(N)];
  }

 private:
  // The only state of the generator; a copy of an Rng would repeat the same draws instead of
  // carrying on.
  std::mt19937 engine_;
};

// Entries are shuffled or picked by index, so reordering or resizing any of these word lists
// changes the generated files. "Web Design" is the one topic with a space, which puts it among the
// combined names below.
constexpr std::array<std::string_view, 60> kTopics = {
    "News",      "Sports",    "Travel",     "Recipes",   "Music",       "Movies",      "Books",    "Science",
    "Health",    "Finance",   "Shopping",   "Games",     "Photography", "Gardening",   "History",  "Programming",
    "Hardware",  "Weather",   "Cars",       "Cycling",   "Hiking",      "Art",         "Design",   "Education",
    "Jobs",      "Housing",   "Pets",       "Fitness",   "Cooking",     "Wine",        "Coffee",   "Fashion",
    "Parenting", "Astronomy", "Physics",    "Chemistry", "Biology",     "Mathematics", "Linux",    "Networking",
    "Security",  "Databases", "Web Design", "Politics",  "Economics",   "Law",         "Medicine", "Languages",
    "Comics",    "Radio",     "Television", "Theatre",   "Dance",       "Sailing",     "Fishing",  "Camping",
    "Football",  "Tennis",    "Golf",       "Chess"};

// The empty first entry yields the plain topic.
constexpr std::array<std::string_view, 40> kQualifiers = {
    "",           "Europe",    "Asia",      "Local",         "Archive",     "Forums",   "Reference", "Tools",
    "Blogs",      "Magazines", "Shops",     "Tutorials",     "Clubs",       "Events",   "Reviews",   "Software",
    "Videos",     "Podcasts",  "Research",  "Beginners",     "Advanced",    "Daily",    "Weekly",    "Old",
    "Work",       "Home",      "Kids",      "Deals",         "Maps",        "Photos",   "History",   "Projects",
    "Favourites", "To Read",   "Downloads", "Documentation", "Communities", "Classics", "Ideas",     "Misc"};

constexpr std::array<std::string_view, 32> kAdjectives = {
    "Daily",    "Global",  "Open",     "Modern",      "Classic",  "Little",   "Great",   "Northern",
    "Southern", "Digital", "Free",     "Practical",   "Complete", "Friendly", "Urban",   "Green",
    "Quiet",    "Rapid",   "Golden",   "Silver",      "Blue",     "Simple",   "Smart",   "Wild",
    "Ancient",  "Royal",   "National", "Independent", "Weekend",  "Honest",   "Curious", "Everyday"};

constexpr std::array<std::string_view, 40> kNouns = {
    "Gazette", "Journal",     "Times",     "Herald",  "Review",     "Guide",   "Handbook", "Almanac",
    "Archive", "Library",     "Workshop",  "Kitchen", "Garden",     "Market",  "Exchange", "Forum",
    "Network", "Observatory", "Studio",    "Gallery", "Atlas",      "Compass", "Planet",   "Harbour",
    "Station", "Academy",     "Institute", "Project", "Collective", "Bazaar",  "Tribune",  "Chronicle",
    "Digest",  "Notebook",    "Toolbox",   "Index",   "Portal",     "Lounge",  "Corner",   "Weekly"};

constexpr std::array<std::string_view, 24> kBrands = {
    "Harlow", "Bramble", "Kestrel", "Marlow", "Juniper", "Orchard", "Beacon", "Cobalt",
    "Ember",  "Falcon",  "Granite", "Hazel",  "Lantern", "Maple",   "Nimbus", "Pebble",
    "Raven",  "Sparrow", "Thistle", "Willow", "Alder",   "Birch",   "Copper", "Driftwood"};

constexpr std::array<std::string_view, 7> kDomains = {".com", ".org", ".net", ".co.uk", ".de", ".info", ".io"};

// Each word has to start with a lower-case ASCII letter, as Description capitalises the first one
// by arithmetic.
constexpr std::array<std::string_view, 48> kWords = {
    "the",   "best",    "place",    "for",     "news",   "about",  "and",       "a",       "good",     "list",
    "of",    "useful",  "articles", "on",      "with",   "daily",  "updates",   "guide",   "to",       "free",
    "tools", "notes",   "from",     "my",      "old",    "friend", "reference", "pages",   "covering", "everything",
    "you",   "need",    "weekly",   "reviews", "prices", "photos", "maps",      "recipes", "tips",     "tricks",
    "worth", "reading", "again",    "later",   "small",  "shop",   "archive",   "forum"};

std::string Lower(std::string_view s) { return LowerAscii(s); }

// Joins pieces into one string. GCC 12 misreads `"text" + std::string`
// under optimisation and warns about overlapping copies, so text is built
// by appending instead.
std::string Concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto part : parts) out.append(part);
  return out;
}

// Host and path parts: letters and digits only, so nothing of the format's
// markers can form in an address.
std::string Slug(std::string_view s, char joiner) {
  // A space becomes the joiner, or vanishes when the joiner is the nul character; other characters
  // outside letters and digits are dropped. "Blue Atlas" therefore turns into one word or into two
  // with a hyphen between them.
  std::string out;
  for (char c : s) {
    if (c == ' ') {
      if (joiner) out += joiner;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += FoldAscii(c);
    }
  }
  return out;
}

// Shuffles the full lists whatever count is asked for, so this step uses the same number of draws
// for every size.
std::vector<std::string> CategoryNames(Rng& rng, std::size_t count) {
  std::vector<std::string> all;
  for (auto topic : kTopics)
    for (auto qualifier : kQualifiers) {
      if (qualifier.empty()) {
        all.emplace_back(topic);
      } else if (!topic.ends_with(qualifier)) {
        // The test above leaves out "History History", the only pair that would repeat itself, so
        // the lists give 60 times 40 less one, or 2399 names.
        all.push_back(Concat({topic, " ", qualifier}));
      }
    }
  // Plain topics first so small collections get the everyday names.
  std::vector<std::string> names;
  std::vector<std::string> combined;
  for (auto& name : all) (name.find(' ') == std::string::npos ? names : combined).push_back(std::move(name));
  // Shuffled by hand because the standard does not fix which draws std::shuffle makes. The two
  // lists are shuffled apart, so the plain topics stay in front.
  for (std::size_t i = names.size(); i > 1; --i) std::swap(names[i - 1], names[rng.Below(i)]);
  for (std::size_t i = combined.size(); i > 1; --i) std::swap(combined[i - 1], combined[rng.Below(i)]);
  names.insert(names.end(), combined.begin(), combined.end());
  // Beyond the word lists, numbered volumes keep the names distinct.
  const std::size_t base = names.size();
  // The first name to come round again gets the suffix 2: with 2399 names, index 2399 is names[0]
  // followed by 2. 100000 bookmarks need only 2000 categories and do not get this far.
  for (std::size_t i = base; i < count; ++i)
    names.push_back(Concat({names[i % base], " ", std::to_string(i / base + 1)}));
  names.resize(count);
  return names;
}

std::string BookmarkName(Rng& rng, std::string_view topic) {
  switch (rng.Below(5)) {
    // The elements of a braced list are evaluated left to right, so the adjective is drawn before
    // the noun with every compiler. Plain function arguments would not promise that order.
    case 0: return Concat({rng.Pick(kAdjectives), " ", rng.Pick(kNouns)});
    case 1: return Concat({"The ", rng.Pick(kAdjectives), " ", rng.Pick(kNouns)});
    case 2: return Concat({topic, " ", rng.Pick(kNouns)});
    case 3: return Concat({rng.Pick(kBrands), " ", rng.Pick(kNouns)});
    default: return Concat({rng.Pick(kAdjectives), " ", topic, " ", rng.Pick(kNouns)});
  }
}

std::string Address(Rng& rng, const std::string& name) {
  std::string out = rng.Percent(70) ? "https://" : "http://";
  if (rng.Percent(50)) out += "www.";
  out += Slug(name, rng.Percent(30) ? '-' : '\0');
  out += rng.Pick(kDomains);
  // Between none and three path segments, followed by one of four equally likely endings, the last
  // of which adds nothing.
  const std::size_t segments = rng.Below(4);
  for (std::size_t i = 0; i < segments; ++i) out.append("/").append(Slug(rng.Pick(kWords), '\0'));
  switch (rng.Below(4)) {
    case 0: out += "/"; break;
    case 1: out += "/index.html"; break;
    // The number runs from 1000 to 90999.
    case 2: out.append(Concat({"/article-", std::to_string(1000 + rng.Below(90000)), ".html"})); break;
    default: break;
  }
  return out;
}

std::string Description(Rng& rng) {
  // A quarter of the records have no description; the rest get 4 to 14 words.
  if (rng.Percent(25)) return {};
  const std::size_t words = 4 + rng.Below(11);
  std::string out;
  for (std::size_t i = 0; i < words; ++i) {
    if (i) out += ' ';
    out += rng.Pick(kWords);
  }
  out[0] = static_cast<char>(out[0] - 'a' + 'A');
  if (rng.Percent(50)) out += '.';
  return out;
}

// Short dates as a US locale writes them (M/d/yy).
std::string ShortDate(int dayNumber) {
  using namespace std::chrono;
  // Day numbers count from 1970-01-01, so 10227 comes out as 1/1/98.
  const year_month_day ymd{sys_days{days{dayNumber}}};
  // Only the year is padded: 2005 leaves 5 here and is written 05.
  const int yy = static_cast<int>(ymd.year()) % 100;
  return Concat({std::to_string(static_cast<unsigned>(ymd.month())), "/",
                 std::to_string(static_cast<unsigned>(ymd.day())), "/", yy < 10 ? "0" : "", std::to_string(yy)});
}

// The greater-than sign, the question mark and line breaks separate parts of the file, and
// "Links-" marks where the records begin; inside a field each would make the file read
// differently. Throwing stops a benchmark from running on a broken file.
void RequireLegal(std::string_view field, bool mayBeEmpty) {
  const bool legal = (mayBeEmpty || !field.empty()) && field.find_first_of(">?\r\n") == std::string_view::npos &&
                     IFind(field, "Links-") == npos;
  if (!legal) throw std::logic_error(Concat({"generated a field the data file cannot hold: ", field}));
}

}  // namespace

// Empty fields keep their separators: with neither description nor visit, three greater-than signs
// stand between the address and the add date.
std::string RecordLine(const GeneratedRecord& r) {
  return Concat(
      {r.category, ">>", r.name, ">", r.address, ">", r.description, ">", r.lstVisit, ">", r.addDate, ">>>>"});
}

Collection GenerateCollection(std::size_t bookmarks, std::uint32_t seed) {
  if (bookmarks == 0) throw std::invalid_argument("a collection needs at least one bookmark");
  Rng rng(seed);
  // Rounds to the nearest whole number of fifties: 1000 bookmarks give 20 categories, while 24
  // would give 0 and are raised to 1.
  const std::size_t categoryCount = std::max<std::size_t>(1, (bookmarks + 25) / 50);
  const std::vector<std::string> names = CategoryNames(rng, categoryCount);

  // Every category is created by its first add; the other adds go to a
  // random category. When each add happens: a category is in heavy use for a
  // while after it was created (the span of about six categories' creation),
  // and now and then gets an add much later.
  struct Add {
    // Measured on a scale from 0 to the number of bookmarks, not in days; the calendar dates come
    // later from the position after sorting.
    double time;
    // Breaks ties in time. std::sort is not stable, so without it equal times could fall
    // differently from one library to another.
    std::size_t seq;
    std::size_t category;
  };
  const double spacing = static_cast<double>(bookmarks) / static_cast<double>(categoryCount);
  std::vector<double> created(categoryCount);
  // With 1000 bookmarks the spacing is 50, so category 3 is created somewhere from 150 up to 175.
  // The jitter stays under half a spacing, which keeps creation times in the order of the index.
  for (std::size_t k = 0; k < categoryCount; ++k)
    created[k] = static_cast<double>(k) * spacing + rng.Unit() * spacing * 0.5;
  std::vector<Add> adds;
  adds.reserve(bookmarks);
  // The creating adds go in first and so have the lowest seq; an add at the very same time as its
  // category's creation still sorts after it.
  for (std::size_t k = 0; k < categoryCount; ++k) adds.push_back({created[k], adds.size(), k});
  while (adds.size() < bookmarks) {
    const std::size_t k = rng.Below(categoryCount);
    const double room = static_cast<double>(bookmarks) - created[k];
    // 85 in 100 adds fall within six spacings of the creation, 300 units for 1000 bookmarks, or
    // within what is left of the time line if that is shorter. The others may fall anywhere up to
    // the end.
    const double later = rng.Percent(85) ? std::min(room, 6.0 * spacing) * rng.Unit() : room * rng.Unit();
    adds.push_back({created[k] + later, adds.size(), k});
  }
  std::sort(adds.begin(), adds.end(),
            [](const Add& a, const Add& b) { return a.time != b.time ? a.time < b.time : a.seq < b.seq; });

  Collection out;
  std::vector<std::set<std::string>> usedNames(categoryCount);
  std::vector<bool> seen(categoryCount, false);
  std::vector<std::size_t> creationOrder;
  // Adds from January 1998 to the middle of 2024, in file order.
  const int firstDay = 10227;  // 1998-01-01
  const int lastDay = 19904;   // 2024-06-30
  out.records.reserve(bookmarks);
  for (std::size_t i = 0; i < adds.size(); ++i) {
    const std::size_t k = adds[i].category;
    const std::string& caption = names[k];
    GeneratedRecord r;
    r.caption = caption;
    // The creating add writes the category as typed; later adds sometimes
    // type it in lower case and still land in the same category.
    r.category = (seen[k] && rng.Percent(3)) ? Lower(caption) : caption;
    if (!seen[k]) {
      seen[k] = true;
      creationOrder.push_back(k);
    }
    // The first word only, so "Web Design Tools" gives "Web"; without a space, find returns npos
    // and the whole caption is kept.
    const std::string_view topic = std::string_view(caption).substr(0, caption.find(' '));
    // On a clash the loop below draws a whole new name and numbers it from 2, so the numbered name
    // need not resemble the one it replaces.
    std::string name = BookmarkName(rng, topic);
    // Names stay distinct within a category, as a label click shows the
    // last record of a name and benchmarks need to address each one.
    for (int n = 2; usedNames[k].count(Lower(name)); ++n)
      name = Concat({BookmarkName(rng, topic), " ", std::to_string(n)});
    // Stored in lower case, so names that differ only in letter case count as the same.
    usedNames[k].insert(Lower(name));
    r.name = std::move(name);
    // Built from the final name, number included. Addresses, unlike names, are not checked for
    // repeats.
    r.address = Address(rng, r.name);
    r.description = Description(rng);
    // Dates follow the position in the sorted order, so they never go backwards: record 500 of
    // 1000 gets 10227 + 4838 = 15065, written 4/1/11.
    const int added = firstDay + static_cast<int>(static_cast<double>(lastDay - firstDay) * static_cast<double>(i) /
                                                  static_cast<double>(adds.size()));
    r.addDate = ShortDate(added);
    // The visit falls between the add and the last day, both included; the 1 added to the range
    // allows a visit on the last day itself.
    if (rng.Percent(55))
      r.lstVisit = ShortDate(added + static_cast<int>(rng.Below(static_cast<std::size_t>(lastDay - added + 1))));
    for (const auto* field : {&r.category, &r.name, &r.address}) RequireLegal(*field, false);
    for (const auto* field : {&r.description, &r.lstVisit}) RequireLegal(*field, true);
    RequireLegal(r.addDate, false);
    out.records.push_back(std::move(r));
  }

  // Backwards, because category lines stand newest first while records stand oldest first.
  for (auto it = creationOrder.rbegin(); it != creationOrder.rend(); ++it) {
    RequireLegal(names[*it], false);
    out.categories.push_back(names[*it]);
  }
  std::size_t size = 8;
  for (const auto& c : out.categories) size += c.size() + 5;
  for (const auto& r : out.records) size += RecordLine(r).size() + 2;
  out.bytes.reserve(size + 2);
  for (const auto& c : out.categories) out.bytes.append(c).append("?>>\r\n");
  out.bytes.append("Links-\r\n");
  for (const auto& r : out.records) out.bytes.append(RecordLine(r)).append("\r\n");
  // Normalising leaves an empty last line once there are two records.
  if (out.records.size() >= 2) out.bytes.append("\r\n");
  return out;
}

}  // namespace linkshelf::bench
