#include "platform/linux/SystemClock.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace linkshelf {
namespace {

// The day of a moment, told as Qt's own conversion and format tell it, in
// zones whose offsets are not whole hours, that move by a day or that keep
// summer time; around midnight, the changes of offset and the ends of the
// years the C library is asked about.
TEST(SystemClock, ShortDateOfTellsTheDayQtsLocalTimeGives) {
  const char* const zones[] = {"UTC",          "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe",
                               "Pacific/Apia", "America/St_Johns"};
  const std::int64_t moments[] = {1,          86399,      86400,      1699999999, 1700000000, 1711846800, 1711850400,
                                  1325239199, 1325239200, 1325325600, 4102444799, 4102444800, -86401,     -1};
  const char* const saved = std::getenv("TZ");
  const std::string before = saved ? saved : "";
  SystemClock clock;
  const auto qtDay = [](std::int64_t moment) {
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(moment).date(), QLocale::ShortFormat).toStdString();
  };
  for (const char* zone : zones) {
    setenv("TZ", zone, 1);
    tzset();
    // Asked one by one, and in one batch in runs that cross the midnights
    // and changes of offset on either side.
    std::vector<std::int64_t> batch;
    for (const std::int64_t at : moments) {
      for (const std::int64_t moment : {at - 1, at, at + 3600}) {
        SCOPED_TRACE(std::string(zone) + " " + std::to_string(moment));
        EXPECT_EQ(clock.ShortDateOf(moment), qtDay(moment));
      }
      for (std::int64_t moment = at - 2 * 86400; moment <= at + 2 * 86400; moment += 1799) batch.push_back(moment);
    }
    std::vector<std::string> days;
    std::vector<std::uint32_t> dayOf;
    clock.ShortDatesOf(batch, days, dayOf);
    ASSERT_EQ(dayOf.size(), batch.size());
    for (std::size_t k = 0; k < batch.size(); ++k)
      EXPECT_EQ(days.at(dayOf[k]), qtDay(batch[k])) << zone << " " << batch[k];
  }
  if (saved) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Many moments at once tell each day as one moment does, each day's text
// once: moments a quarter of an hour apart for days around the changes of
// offset, the days that a zone skipped, and the years' ends.
TEST(SystemClock, ShortDatesOfTellsEachMomentsDayAsShortDateOf) {
  const char* const zones[] = {"UTC", "America/New_York", "Australia/Lord_Howe", "Pacific/Apia", "America/St_Johns"};
  const std::int64_t around[] = {1710054000, 1730613600, 1712415600, 1325239200, 1325325600, 4102444800 - 86400, 86400};
  const char* const saved = std::getenv("TZ");
  const std::string before = saved ? saved : "";
  SystemClock clock;
  for (const char* zone : zones) {
    setenv("TZ", zone, 1);
    tzset();
    std::vector<std::int64_t> moments;
    for (const std::int64_t at : around)
      for (std::int64_t moment = at - 2 * 86400; moment < at + 2 * 86400; moment += 900) moments.push_back(moment);
    moments.push_back(-1);
    moments.push_back(4102444800);
    std::vector<std::string> days;
    std::vector<std::uint32_t> dayOf;
    clock.ShortDatesOf(moments, days, dayOf);
    ASSERT_EQ(dayOf.size(), moments.size()) << zone;
    for (std::size_t i = 0; i < moments.size(); ++i) {
      ASSERT_LT(dayOf[i], days.size());
      EXPECT_EQ(days[dayOf[i]], clock.ShortDateOf(moments[i])) << zone << " " << moments[i];
    }
    EXPECT_EQ(std::set<std::string>(days.begin(), days.end()).size(), days.size()) << zone;
  }
  if (saved) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace linkshelf
