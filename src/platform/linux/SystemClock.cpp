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

QDate LocalDay(std::int64_t secondsSince1970) {
  constexpr std::int64_t kYear2100 = 4102444800;
  if (secondsSince1970 >= 0 && secondsSince1970 < kYear2100) {
    const auto moment = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    LookUpTimeZone();
    if (localtime_r(&moment, &local) != nullptr) return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  }
  return QDateTime::fromSecsSinceEpoch(secondsSince1970).date();
}

}  // namespace

std::string SystemClock::ShortDate() {
  return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

std::string SystemClock::ShortDateOf(std::int64_t secondsSince1970) {
  const QDate day = LocalDay(secondsSince1970);
  const QLocale locale = QLocale::system();
  const std::lock_guard lock(mutex_);
  if (locale != locale_ || days_.size() > 4096) {
    locale_ = locale;
    days_.clear();
  }
  const auto [found, isNew] = days_.try_emplace(day.toJulianDay());
  if (isNew) found->second = locale.toString(day, QLocale::ShortFormat).toStdString();
  return found->second;
}

}  // namespace linkshelf
