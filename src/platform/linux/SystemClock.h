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
  void ShortDatesOf(std::span<const std::int64_t> moments, std::vector<std::string>& days,
                    std::vector<std::uint32_t>& dayOf) override;

 private:
  // The texts of the days formatted so far, in the locale they were
  // formatted in: an import asks for the same few days over and over.
  std::mutex mutex_;
  QLocale locale_;
  std::unordered_map<qint64, std::string> days_;  // by Julian day

  // The text of a day, from the cache; `locale` is the system's now.
  const std::string& DayText(const QLocale& locale, const QDate& day);
};

}  // namespace linkshelf
