#pragma once

#include <QDate>
#include <QLocale>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ports/Ports.h"

namespace linkshelf {

class SystemClock final : public Clock {
 public:
  std::string ShortDate() override;
  std::string ShortDateOf(std::int64_t secondsSince1970) override;
  // The locale and the time zone are looked up once for the whole batch.
  std::vector<std::string> ShortDatesOf(std::span<const std::int64_t> moments) override;

 private:
  // A day's text in `locale`, formatted once; with mutex_ held.
  const std::string& DayText(const QLocale& locale, QDate day);

  // The texts of the days formatted so far, in the locale they were
  // formatted in: an import asks for the same few days over and over.
  std::mutex mutex_;
  QLocale locale_;
  std::unordered_map<qint64, std::string> days_;  // by Julian day
};

}  // namespace linkshelf
