#include "platform/linux/SystemClock.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace linkshelf {

std::string SystemClock::ShortDate() {
  return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

std::string SystemClock::ShortDateOf(std::int64_t secondsSince1970) {
  const QDate day = QDateTime::fromSecsSinceEpoch(secondsSince1970).date();
  return QLocale::system().toString(day, QLocale::ShortFormat).toStdString();
}

}  // namespace linkshelf
