// ISO 8601 date and time: parsing, printing back, and agreement with python3's datetime,
// under UTC and under a time zone with daylight saving.

#include <stdlib.h>
#include <time.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zfl/date_time.h"
#include "zfl/zfl_supp_exception.h"
#include "zirido_test_support.h"

using namespace ZDAL::ZFL::GENERIC;

namespace {

// Sets TZ for the life of the object.
class TimeZoneScope {
public:
  explicit TimeZoneScope(const char* zone)
  {
    // getenv returns a pointer into the environment, which setenv may invalidate, so the text is
    // copied before TZ is changed.
    const char* old = ::getenv("TZ");
    m_hadOld = old != nullptr;
    if (m_hadOld) m_old = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZoneScope()
  {
    // An unset TZ and an empty one mean different things to the C library, hence the separate
    // flag: a variable that was not there is removed again. The tzset that follows makes the
    // library take up the change.
    if (m_hadOld) {
      ::setenv("TZ", m_old.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

private:
  bool m_hadOld = false;
  std::string m_old;
};

// The expected state of a DateTime: the fields are in UTC when an offset is known, and `offset` is
// in minutes. A row of zeros stands for the null value.
struct Parsed {
  int year, month, day, hour, minute, second, millisecond;
  bool hasOffset;
  int offset;
};

// Turns the value, the flag and the offset into one text, so that a single comparison covers them
// and a failure shows them together. The flag prints as 0 or 1. The overload for Parsed and the
// python script must keep exactly this layout.
std::string describe(const DateTime& t)
{
  const DateTimeValue& v = t.Value();
  std::ostringstream text;
  text << v.Year() << "-" << v.Month() << "-" << v.Day() << " " << v.Hour() << ":" << v.Minute() << ":" << v.Second()
       << "." << v.Millisecond() << " " << t.HasOffset() << " " << t.OffsetMinutes();
  return text.str();
}

std::string describe(const Parsed& p)
{
  std::ostringstream text;
  text << p.year << "-" << p.month << "-" << p.day << " " << p.hour << ":" << p.minute << ":" << p.second << "."
       << p.millisecond << " " << p.hasOffset << " " << p.offset;
  return text.str();
}

struct IsoCase {
  const char* text;
  Parsed utc;             // year 0: the null value
  const char* printed;    // ToIsoString(true); nullptr: not checked
};

const std::vector<IsoCase>& isoCases()
{
  // Offsets are subtracted to get UTC: 10:15:30+02:00 becomes 8:15:30 with 120 minutes, and
  // 00:30+01:00 on 1 January falls on 31 December. Text after a complete offset is ignored, but a
  // lone letter after the seconds makes the whole text null. Being static, the table also lets
  // other tests keep pointers to its rows.
  static const std::vector<IsoCase> cases = {
      {"2006-05-17T08:15:30", {2006, 5, 17, 8, 15, 30, 0, false, 0}, "2006-05-17T08:15:30.000"},
      {"2006-05-17T08:15:30Z", {2006, 5, 17, 8, 15, 30, 0, true, 0}, "2006-05-17T08:15:30.000+00:00"},
      {"2006-05-17T10:15:30+02:00", {2006, 5, 17, 8, 15, 30, 0, true, 120}, "2006-05-17T10:15:30.000+02:00"},
      {"2006-05-17T08:15:30,5", {2006, 5, 17, 8, 15, 30, 500, false, 0}, nullptr},
      {"2006-05-17T08:15:30.1236", {2006, 5, 17, 8, 15, 30, 124, false, 0}, nullptr},
      {"2006-05-17T08:15:59.9996", {2006, 5, 17, 8, 15, 59, 0, false, 0}, nullptr},
      {"2006-05-17T10:15:30+02:00xyz", {2006, 5, 17, 8, 15, 30, 0, true, 120}, nullptr},
      {"2006-01-01T00:30:00+01:00", {2005, 12, 31, 23, 30, 0, 0, true, 60}, "2006-01-01T00:30:00.000+01:00"},
      {"2006-05-17T08:15:30-01:30", {2006, 5, 17, 9, 45, 30, 0, true, -90}, "2006-05-17T08:15:30.000-01:30"},
      {"2006-04-02T02:30:00", {2006, 4, 2, 2, 30, 0, 0, false, 0}, "2006-04-02T02:30:00.000"},
      {"1900-03-01T12:00:00+05:00", {1900, 3, 1, 7, 0, 0, 0, true, 300}, "1900-03-01T12:00:00.000+05:00"},
      {"2050-12-31T23:59:59.250-00:30", {2051, 1, 1, 0, 29, 59, 250, true, -30}, nullptr},
      {"2006-5-17T08:15:30", {0, 0, 0, 0, 0, 0, 0, false, 0}, "<illegal time>"},
      {"2006-05-17 08:15:30", {0, 0, 0, 0, 0, 0, 0, false, 0}, nullptr},
      {"2006-05-17T10:15:30+0200", {0, 0, 0, 0, 0, 0, 0, false, 0}, nullptr},
      {"2006-05-17T10:15:30X", {0, 0, 0, 0, 0, 0, 0, false, 0}, nullptr},
      {"2006-13-17T10:15:30+02:00", {0, 0, 0, 0, 0, 0, 0, false, 0}, nullptr},
      {"2006-05-17T10:15:61", {0, 0, 0, 0, 0, 0, 0, false, 0}, nullptr},
      {"", {0, 0, 0, 0, 0, 0, 0, false, 0}, nullptr},
  };
  return cases;
}

// Uses whatever time zone the caller has set, since the results must not depend on it.
void checkIsoCases()
{
  for (const IsoCase& c : isoCases()) {
    const DateTime parsed = DateTime::ParseIsoString(c.text);
    EXPECT_EQ(describe(parsed), describe(c.utc)) << c.text;
    // A null `printed` marks rows whose printed form is not compared, for instance where the
    // fraction is written with a comma.
    if (c.printed != nullptr) {
      EXPECT_EQ(parsed.ToIsoString(true), c.printed) << c.text;
    }
  }
}

TEST(DateTime, ParsesAndPrintsUnderUtc)
{
  // The scope object has to exist before the first parse and live until the last, so it is a named
  // variable and not a temporary.
  const TimeZoneScope zone("UTC");
  checkIsoCases();
}

TEST(DateTime, SameResultsUnderADaylightSavingZone)
{
  // New York's rules of 2006, written out so that no time-zone database is needed: clocks
  // went from 02:00 to 03:00 on 2 April.
  const TimeZoneScope zone("EST5EDT,M4.1.0,M10.5.0");
  checkIsoCases();
  // On that day 02:30 lies in the skipped hour and does not exist as local time. Going through a
  // local-time conversion would shift it, so the text must come back unchanged.
  EXPECT_EQ(DateTime::ParseIsoString("2006-04-02T02:30:00").ToIsoString(false), "2006-04-02T02:30:00");
}

TEST(DateTime, PrintsOffsetsNullAndCarriedDays)
{
  // The constructor takes UTC fields and an offset, and printing adds the offset: 9:45:30 less 90
  // minutes is 8:15:30.
  const DateTime negative(DateTimeValue(2006, 5, 17, 9, 45, 30, 0), -90);
  EXPECT_EQ(negative.ToIsoString(false), "2006-05-17T08:15:30-01:30");
  EXPECT_EQ(DateTime().ToIsoString(true), "<illegal time>");
  // February 2006 has 28 days, so day 31 is carried three days on, to 3 March. The constructor
  // accepts it; only the printed form shows the carried date.
  const DateTime february31(DateTimeValue(2006, 2, 31, 10, 0, 0, 7));
  EXPECT_EQ(february31.ToIsoString(true), "2006-03-03T10:00:00.007");
  EXPECT_EQ(DateTimeValue(2006, 2, 31, 10, 0, 0, 0).FormatUtc("%A, %Y-%m-%d  %H:%M:%S"),
            "Friday, 2006-03-03  10:00:00 UTC");
}

TEST(DateTime, FieldsAssignmentAndValidation)
{
  // The last argument says how to take the fields. With 2 they are local, and the offset is
  // subtracted: 10:15 less 120 minutes is 8:15. With 1 they are UTC already, and the offset is
  // only remembered.
  const DateTime local = DateTime::FromFields(2006, 5, 17, 10, 15, 30, 0, 120, 2);
  EXPECT_EQ(describe(local), "2006-5-17 8:15:30.0 1 120");
  const DateTime asUtc = DateTime::FromFields(2006, 5, 17, 10, 15, 30, 0, 120, 1);
  EXPECT_EQ(describe(asUtc), "2006-5-17 10:15:30.0 1 120");
  // An unknown kind gives a null value but keeps the flag and the offset, which is the state the
  // assignment below starts from.
  const DateTime other = DateTime::FromFields(2006, 5, 17, 10, 15, 30, 0, 120, 3);
  EXPECT_EQ(describe(other), "0-0-0 0:0:0.0 1 120");

  DateTime target = local;
  target = other;  // not valid: value, flag and offset all clear
  EXPECT_EQ(describe(target), "0-0-0 0:0:0.0 0 0");

  // Each row has a single field just outside its range: second 60, minute 60, hour 24, day 0,
  // month 0, year 0. Leap seconds are therefore refused as well.
  const std::vector<std::vector<int>> illegal = {
      {2006, 1, 1, 0, 0, 60, 0}, {2006, 1, 1, 0, 60, 0, 0}, {2006, 1, 1, 24, 0, 0, 0},
      {2006, 1, 0, 0, 0, 0, 0},  {2006, 0, 1, 0, 0, 0, 0},  {0, 1, 1, 0, 0, 0, 0},
  };
  for (const auto& f : illegal) {
    EXPECT_THROW(DateTimeValue(f[0], f[1], f[2], f[3], f[4], f[5], f[6]), CZflSuppException);
  }
}

TEST(DateTime, NowIsValidAndCarriesTheLocalOffset)
{
  // POSIX zone strings count westwards, so "-5:30" means five and a half hours east of UTC, which
  // is +330 minutes.
  const TimeZoneScope zone("IST-5:30");
  const DateTime now = DateTime::NowWithLocalOffset();
  EXPECT_TRUE(now.IsValid());
  EXPECT_EQ(now.OffsetMinutes(), 330);
}

TEST(DateTime, AgreesWithPythonDatetime)
{
  if (!zirido_test::HasPython()) GTEST_SKIP() << "python3 is absent";
  const zirido_test::TempFolder folder;
  std::string input;
  // Holds the rows in the order in which their texts are written, so that line n of the script's
  // output belongs to entry n.
  std::vector<const IsoCase*> wellFormed;
  for (const IsoCase& c : isoCases()) {
    const std::string text = c.text;
    // python keeps microseconds where we round to milliseconds: compare at most three decimals
    const size_t dot = text.find_first_of(".,");
    const size_t decimals = dot == std::string::npos ? 0 : text.find_first_not_of("0123456789", dot + 1) - dot - 1;
    // Rows that parse to null are left out because python accepts some of them, such as a space in
    // place of the T. The row with trailing text is left out because python raises an error on it,
    // which would end the script.
    if (c.utc.year == 0 || decimals > 3 || text.find("xyz") != std::string::npos) continue;
    wellFormed.push_back(&c);
    input += text + "\n";
  }
  folder.Write("in.txt", input);
  // Before parsing, the script turns a comma into a point and Z into +00:00, and pads the fraction
  // to three digits, because fromisoformat does not take all these spellings in every release. It
  // then prints UTC fields in the layout of `describe`, with microseconds cut to milliseconds.
  const std::string code =
      "import sys, datetime\n"
      "out = open(sys.argv[2], 'w')\n"
      "for line in open(sys.argv[1]).read().split('\\n')[:-1]:\n"
      "    t = line.replace(',', '.').replace('Z', '+00:00')\n"
      "    if len(t) > 19 and t[19] == '.':\n"
      "        end = 20\n"
      "        while end < len(t) and t[end].isdigit(): end += 1\n"
      "        t = t[:20] + t[20:end].ljust(3, '0') + t[end:]\n"
      "    d = datetime.datetime.fromisoformat(t)\n"
      "    off = d.utcoffset()\n"
      "    u = d - off if off is not None else d\n"
      "    m = int(off.total_seconds() // 60) if off is not None else 0\n"
      "    out.write('%d-%d-%d %d:%d:%d.%d %d %d\\n' % (u.year, u.month, u.day, u.hour, u.minute, u.second,\n"
      "              u.microsecond // 1000, off is not None, m))\n";
  ASSERT_TRUE(zirido_test::RunPython(code, {folder.File("in.txt"), folder.File("out.txt")}));
  std::istringstream lines(folder.Read("out.txt"));
  for (const IsoCase* c : wellFormed) {
    // Declared inside the loop, so a missing output line leaves an empty text that fails the
    // comparison instead of repeating the previous line.
    std::string expected;
    std::getline(lines, expected);
    EXPECT_EQ(describe(DateTime::ParseIsoString(c->text)), expected) << c->text;
  }
}

}  // namespace
