#include "platform/linux/SystemClock.h"

#include <QDate>
#include <QLocale>

namespace linkshelf {

std::string SystemClock::ShortDate() {
  return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
}

}  // namespace linkshelf
