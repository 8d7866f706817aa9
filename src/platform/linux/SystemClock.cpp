#include "platform/linux/SystemClock.h"

#include <QDateTime>
#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>

namespace linkshelf {

namespace {

// The day a moment fell on here. Qt's local time is the C library's: taken
// from it directly, a day costs a fraction of what QDateTime's conversion
// does, which an import of many bookmarks pays per bookmark. Outside the
// years the C library is asked about, Qt answers.
//
// The time zone is looked up again (tzset, which reads the zone file's
// state) as Qt does, so a change of zone is seen; but at most once a second,
// as each look-up is a system call.
void LookUpTimeZone() {
  static std::atomic<std::int64_t> last{std::numeric_limits<std::int64_t>::min()};
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (last.exchange(now) != now) tzset();
}

constexpr std::int64_t kYear2100 = 4102444800;

QDate LocalDay(std::int64_t secondsSince1970) {
  if (secondsSince1970 >= 0 && secondsSince1970 < kYear2100) {
    const auto moment = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    LookUpTimeZone();
    if (localtime_r(&moment, &local) != nullptr) return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  }
  return QDateTime::fromSecsSinceEpoch(secondsSince1970).date();
}

// A local day and the moments [from, to) known to fall on it.
struct DaySpan {
  QDate day;
  std::int64_t from;
  std::int64_t to;
};

// The day of a moment (as LocalDay, the time zone looked up already) with
// the whole of that day around it when the offset from UTC is the same at
// its first and last second, as it is on every day without a change of
// offset; otherwise only the moment itself.
DaySpan DayAround(std::int64_t secondsSince1970) {
  if (secondsSince1970 >= 0 && secondsSince1970 < kYear2100) {
    const auto moment = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    if (localtime_r(&moment, &local) != nullptr) {
      const QDate day(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
      const std::time_t first = moment - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
      const std::time_t last = first + 86399;
      std::tm atFirst{}, atLast{};
      if (first >= 0 && last < kYear2100 && localtime_r(&first, &atFirst) != nullptr &&
          localtime_r(&last, &atLast) != nullptr && atFirst.tm_gmtoff == local.tm_gmtoff &&
          atLast.tm_gmtoff == local.tm_gmtoff)
        return {day, first, last + 1};
      return {day, secondsSince1970, secondsSince1970 + 1};
    }
  }
  return {QDateTime::fromSecsSinceEpoch(secondsSince1970).date(), secondsSince1970, secondsSince1970 + 1};
}

}  // namespace

std::string SystemClock::ShortDate() {
  return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

const std::string& SystemClock::DayText(const QLocale& locale, const QDate& day) {
  if (locale != locale_ || days_.size() > 4096) {
    locale_ = locale;
    days_.clear();
  }
  const auto [found, isNew] = days_.try_emplace(day.toJulianDay());
  if (isNew) found->second = locale.toString(day, QLocale::ShortFormat).toStdString();
  return found->second;
}

std::string SystemClock::ShortDateOf(std::int64_t secondsSince1970) {
  const QDate day = LocalDay(secondsSince1970);
  const QLocale locale = QLocale::system();
  const std::lock_guard lock(mutex_);
  return DayText(locale, day);
}

void SystemClock::ShortDatesOf(std::span<const std::int64_t> moments, std::vector<std::string>& days,
                               std::vector<std::uint32_t>& dayOf) {
  // The zone and the locale once for all of them: a batch is told in one.
  LookUpTimeZone();
  const QLocale locale = QLocale::system();
  const std::lock_guard lock(mutex_);
  std::unordered_map<qint64, std::uint32_t> placeOf;  // by Julian day
  DaySpan last{{}, 1, 0};
  std::uint32_t place = 0;
  dayOf.reserve(dayOf.size() + moments.size());
  for (const std::int64_t moment : moments) {
    // Moments close together (a folder's bookmarks, made one after another)
    // mostly fall on the day before.
    if (moment < last.from || moment >= last.to) {
      last = DayAround(moment);
      const auto [found, isNew] = placeOf.try_emplace(last.day.toJulianDay(), static_cast<std::uint32_t>(days.size()));
      if (isNew) days.push_back(DayText(locale, last.day));
      place = found->second;
    }
    dayOf.push_back(place);
  }
}

}  // namespace linkshelf
