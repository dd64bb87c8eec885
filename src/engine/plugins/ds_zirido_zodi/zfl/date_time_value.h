#pragma once

#include <cstdint>
#include <string>

namespace ZDAL::ZFL::GENERIC {

// A UTC calendar time to the millisecond. Year 0 (all fields zero) is the null value.
class DateTimeValue {
public:
  DateTimeValue() = default;
  // Validates the fields (code 49 when one is out of range).
  DateTimeValue(int year, int month, int day, int hour, int minute, int second, int millisecond);
  DateTimeValue(const DateTimeValue& other) = default;
  // Copies a non-null value after validating it; a null value clears every field.
  DateTimeValue& operator=(const DateTimeValue& other);

  // Throws CZflSuppException 49 unless every field lies in its range; the day is not
  // compared with the length of its month.
  void Validate() const;
  // The current UTC time of the system clock.
  static DateTimeValue Now();
  void Reset() { *this = DateTimeValue(); }

  // The time formatted with the strftime `format`, followed by " UTC". A null value throws
  // std::invalid_argument; a text longer than 127 characters gives an empty text before " UTC".
  std::string FormatUtc(const std::string& format) const;

  int Year() const { return m_year; }
  int Month() const { return m_month; }
  int Day() const { return m_day; }
  int Hour() const { return m_hour; }
  int Minute() const { return m_minute; }
  int Second() const { return m_msOfMinute / 1000; }
  int Millisecond() const { return m_msOfMinute % 1000; }
  int MillisecondsOfMinute() const { return m_msOfMinute; }

  bool operator==(const DateTimeValue& other) const;

private:
  uint16_t m_msOfMinute = 0;
  uint8_t m_minute = 0;
  uint8_t m_hour = 0;
  uint8_t m_day = 0;
  uint8_t m_month = 0;
  uint16_t m_year = 0;
};

}  // namespace ZDAL::ZFL::GENERIC
