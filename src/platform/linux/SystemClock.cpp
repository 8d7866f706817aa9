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

// The C library's local time of a moment; false outside the years it is
// asked about.
bool LocalTime(std::int64_t secondsSince1970, std::tm& local) {
  if (secondsSince1970 < 0 || secondsSince1970 >= kYear2100) return false;
  const auto moment = static_cast<std::time_t>(secondsSince1970);
  return localtime_r(&moment, &local) != nullptr;
}

QDate DayOf(const std::tm& local) { return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday); }

QDate LocalDay(std::int64_t secondsSince1970) {
  std::tm local{};
  if (secondsSince1970 >= 0 && secondsSince1970 < kYear2100) {
    LookUpTimeZone();
    if (LocalTime(secondsSince1970, local)) return DayOf(local);
  }
  return QDateTime::fromSecsSinceEpoch(secondsSince1970).date();
}

// The moments [from, to] of the local day a moment falls on, where its
// first and last second have the moment's offset from UTC (a change of
// offset within the day would show at one of them); from > to where that
// is not so.
void DayAround(std::int64_t secondsSince1970, const std::tm& local, std::int64_t& from, std::int64_t& to) {
  from = 1;
  to = 0;
  const std::int64_t start = secondsSince1970 - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  const std::int64_t end = start + 86399;
  std::tm first{}, last{};
  if (!LocalTime(start, first) || !LocalTime(end, last)) return;
  for (const std::tm* edge : {&first, &last})
    if (edge->tm_year != local.tm_year || edge->tm_yday != local.tm_yday || edge->tm_gmtoff != local.tm_gmtoff) return;
  if (first.tm_hour != 0 || first.tm_min != 0 || first.tm_sec != 0) return;
  from = start;
  to = end;
}

}  // namespace

std::string SystemClock::ShortDate() {
  return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

const std::string& SystemClock::DayText(const QLocale& locale, QDate day) {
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

std::vector<std::string> SystemClock::ShortDatesOf(std::span<const std::int64_t> moments) {
  std::vector<std::string> days;
  days.reserve(moments.size());
  const QLocale locale = QLocale::system();
  LookUpTimeZone();
  const std::lock_guard lock(mutex_);
  // Moments known to fall on the day told last. Bookmarks made on one day
  // mostly come one after another: once two in a row share a day, the
  // day's bounds are worked out and the rest of its moments need no
  // conversion.
  std::int64_t from = 1, to = 0;
  qint64 lastDay = std::numeric_limits<qint64>::min();
  for (const std::int64_t moment : moments) {
    if (moment >= from && moment <= to) {
      days.push_back(days.back());
      continue;
    }
    from = 1;
    to = 0;
    std::tm local{};
    const bool known = LocalTime(moment, local);
    const QDate day = known ? DayOf(local) : QDateTime::fromSecsSinceEpoch(moment).date();
    if (known && day.toJulianDay() == lastDay) DayAround(moment, local, from, to);
    lastDay = day.toJulianDay();
    days.push_back(DayText(locale, day));
  }
  return days;
}

}  // namespace linkshelf
