/*
 * Turns ISO text and separate calendar fields into DateTime objects and prints them as ISO text. A
 * DateTime with an offset is printed by adding the offset to its stored value, so parsing and mode
 * 2 of FromFields subtract it first, through localToUtc. Parsing runs left to right on one
 * IsoCursor, whose position moves with each successful read. Its failures travel as exceptions
 * until ParseIsoString turns them into a default DateTime. In both directions NormaliseCivilMinute
 * carries the shift across hours, days, months and years.
 */
#include "zfl/date_time.h"

#include <time.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "zfl/civil_minute.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

constexpr const char* kIllegalTime = "<illegal time>";

// The UTC value of fields given as local time `offsetMinutes` ahead of UTC. The fields are
// validated first, so only the offset carries.
DateTimeValue localToUtc(int year, int month, int day, int hour, int minute, int second, int millisecond,
                         int offsetMinutes)
{
  const DateTimeValue local(year, month, day, hour, minute, second, millisecond);
  // The offset goes in as minutes that may be negative: 02:00 at +330 is 120 - 330 = -210 minutes,
  // which comes out as 20:30 on the day before.
  const CivilMinute utc = NormaliseCivilMinute(year, month, day, hour, int64_t{minute} - offsetMinutes);
  // The shift can leave the year range at either end, for example from 1 January of year 1 with a
  // positive offset.
  if (utc.year < 1 || utc.year > 65535) throw std::out_of_range("Invalid date");
  // Offsets are whole minutes, so seconds and milliseconds pass through unchanged.
  return DateTimeValue(static_cast<int>(utc.year), utc.month, utc.day, utc.hour, utc.minute, local.Second(),
                       local.Millisecond());
}

// Reads the ISO text the way a C++ input stream does: white space is skipped before every
// item and counts as consumed.
class IsoCursor {
public:
  // Only a reference is kept, so the text must outlive the cursor.
  explicit IsoCursor(const std::string& text) : m_text(text) {}

  size_t Remaining() const { return m_text.size() - m_pos; }

  // An integer that, with the white space before it, takes exactly `width` characters.
  int Integer(size_t width)
  {
    // The width is measured from here, before white space and sign: for width 2, "05", " 5" and
    // "+5" all pass, and "5" alone fails.
    const size_t start = m_pos;
    skipSpace();
    size_t end = m_pos;
    if (end < m_text.size() && (m_text[end] == '+' || m_text[end] == '-')) ++end;
    while (end < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[end]))) ++end;
    long value = 0;
    // from_chars takes a minus but no plus, so a plus is stepped over. At the end of the text
    // m_text[m_pos] is the string's terminating zero, and the empty range then fails in
    // from_chars.
    const char* first = m_text.data() + m_pos + (m_text[m_pos] == '+' ? 1 : 0);
    const auto parsed = std::from_chars(first, m_text.data() + end, value);
    if (parsed.ec != std::errc() || parsed.ptr != m_text.data() + end || end - start != width) {
      throw std::runtime_error("iso date time string mismatch");
    }
    m_pos = end;
    return static_cast<int>(value);
  }

  // Two digits exactly, nothing else.
  int TwoDigits()
  {
    if (Remaining() < 2 || !std::isdigit(static_cast<unsigned char>(m_text[m_pos])) ||
        !std::isdigit(static_cast<unsigned char>(m_text[m_pos + 1]))) {
      throw std::runtime_error("iso date time string mismatch");
    }
    const int value = (m_text[m_pos] - '0') * 10 + (m_text[m_pos + 1] - '0');
    m_pos += 2;
    return value;
  }

  char Character()
  {
    skipSpace();
    if (m_pos >= m_text.size()) throw std::runtime_error("iso date time separator mismatch");
    return m_text[m_pos++];
  }

  void Expect(char wanted)
  {
    if (Character() != wanted) throw std::runtime_error("iso date time separator mismatch");
  }

  double Number()
  {
    skipSpace();
    size_t start = m_pos;
    if (start < m_text.size() && m_text[start] == '+') ++start;
    // from_chars would also accept words such as "inf" and "nan"; asking for a digit, point or
    // minus first keeps these out.
    const bool digitFirst = start < m_text.size() && (std::isdigit(static_cast<unsigned char>(m_text[start])) ||
                                                      m_text[start] == '.' || m_text[start] == '-');
    double value = 0.0;
    const auto parsed = std::from_chars(m_text.data() + start, m_text.data() + m_text.size(), value);
    if (!digitFirst || parsed.ec != std::errc()) throw std::runtime_error("iso date time string seconds mismatch");
    // The position goes to where the number ended, so a "Z" or an offset sign behind the seconds
    // is left for the caller.
    m_pos = static_cast<size_t>(parsed.ptr - m_text.data());
    return value;
  }

private:
  void skipSpace()
  {
    while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
  }

  const std::string& m_text;
  size_t m_pos = 0;
};

DateTime parseIso(const std::string& original)
{
  // Works on a copy so that a decimal comma can become the point from_chars expects: "07,25" is
  // read as 7.25.
  std::string text = original;
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  IsoCursor cursor(text);
  const int year = cursor.Integer(4);
  cursor.Expect('-');
  const int month = cursor.Integer(2);
  cursor.Expect('-');
  const int day = cursor.Integer(2);
  cursor.Expect('T');
  const int hour = cursor.Integer(2);
  cursor.Expect(':');
  const int minute = cursor.Integer(2);
  cursor.Expect(':');
  const double seconds = cursor.Number();
  // Seconds outside 0..59 can never validate; refusing them first keeps the conversions defined.
  if (!(seconds >= 0.0 && seconds < 60.0)) throw std::runtime_error("iso date time string seconds mismatch");
  const int second = static_cast<int>(seconds);
  // The seconds are scaled to milliseconds, rounded, and the whole seconds dropped: 5.25 becomes
  // 5250 and leaves 250.
  const int millisecond = static_cast<int>(seconds * 1000.0 + 0.5) % 1000;

  // Text that ends after the seconds gives a value without an offset, unlike "Z", which records an
  // offset of 0.
  if (cursor.Remaining() == 0) return DateTime(DateTimeValue(year, month, day, hour, minute, second, millisecond));
  if (cursor.Remaining() == 1) {
    if (cursor.Character() != 'Z') return DateTime();
    return DateTime(DateTimeValue(year, month, day, hour, minute, second, millisecond), 0);
  }
  const char sign = cursor.Character();
  if (sign != '+' && sign != '-') throw std::runtime_error("iso date time string invalid utc offset sign");
  const int offsetHours = cursor.TwoDigits();
  int offsetMinutes = 0;
  // The minutes are optional: "+05" gives 300, "+05:30" gives 330 and "-05:30" gives -330.
  if (cursor.Remaining() > 0) {
    cursor.Expect(':');
    offsetMinutes = cursor.TwoDigits();
  }
  const int offset = (sign == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes);
  return DateTime(localToUtc(year, month, day, hour, minute, second, millisecond, offset),
                  static_cast<int16_t>(offset));
}

}  // namespace

DateTime::DateTime(const DateTimeValue& value) : m_value(value) {}

// The value is stored as given and not shifted by the offset; a caller holding local fields
// converts them first with localToUtc.
DateTime::DateTime(const DateTimeValue& value, int16_t offsetMinutes)
    : m_value(value), m_hasOffset(1), m_offset(offsetMinutes)
{
}

DateTime& DateTime::operator=(const DateTime& other)
{
  m_value = other.m_value;
  m_hasOffset = other.m_hasOffset;
  m_offset = other.m_offset;
  // An invalid source brings no offset along, so the target of the assignment ends with both
  // offset fields at 0.
  if (!IsValid()) {
    m_hasOffset = 0;
    m_offset = 0;
  }
  return *this;
}

DateTime DateTime::NowWithLocalOffset()
{
  return DateTime(DateTimeValue::Now(), LocalUtcOffsetMinutes());
}

int16_t DateTime::LocalUtcOffsetMinutes()
{
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC and is the offset in force now, daylight saving included:
  // 7200 gives 120.
  return static_cast<int16_t>(local.tm_gmtoff / 60);
}

// Mode 1 takes the fields as the stored value itself; mode 2 takes them as local time and
// subtracts the offset, so 12:00 at 60 is stored as 11:00. Other modes ignore the fields and keep
// only the offset beside a default value. Exceptions from localToUtc reach the caller here, unlike
// in ParseIsoString.
DateTime DateTime::FromFields(int year, int month, int day, int hour, int minute, int second, int millisecond,
                              int16_t offsetMinutes, int mode)
{
  if (mode == 1) return DateTime(DateTimeValue(year, month, day, hour, minute, second, millisecond), offsetMinutes);
  if (mode == 2) {
    return DateTime(localToUtc(year, month, day, hour, minute, second, millisecond, offsetMinutes), offsetMinutes);
  }
  return DateTime(DateTimeValue(), offsetMinutes);
}

DateTime DateTime::ParseIsoString(const std::string& text)
{
  try {
    DateTime parsed = parseIso(text);
    if (!parsed.IsValid()) return DateTime();
    return parsed;
  } catch (const std::exception&) {
    return DateTime();
  }
}

std::string DateTime::ToIsoString(bool withMilliseconds) const
{
  if (!IsValid()) return kIllegalTime;
  // Adds the offset that localToUtc took away: 06:30 stored with 330 prints as 12:00 and "+05:30".
  const CivilMinute local = NormaliseCivilMinute(m_value.Year(), m_value.Month(), m_value.Day(), m_value.Hour(),
                                                 int64_t{m_value.Minute()} + (m_hasOffset ? m_offset : 0));
  char text[96];
  int length = std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d", static_cast<long long>(local.year),
                             local.month, local.day, local.hour, local.minute, m_value.Second());
  if (withMilliseconds) {
    length += std::snprintf(text + length, sizeof text - length, ".%03d", m_value.Millisecond());
  }
  if (m_hasOffset) {
    // The sign is printed apart from the magnitude; otherwise -30 would lose it, as its hour part
    // is 0. It comes out as "-00:30".
    const int magnitude = std::abs(static_cast<int>(m_offset));
    std::snprintf(text + length, sizeof text - length, "%c%02d:%02d", m_offset < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
  }
  return text;
}

}  // namespace ZDAL::ZFL::GENERIC
