/*
 * Converts between the text of a cron job line and marks for the minutes, hours, days and months
 * it names. readLine splits the text, hands each of the five fields to readField and replaces the
 * object only when all of them parse. The public setters for single entries change one mark and
 * then have rebuildLine write the line anew through fieldText. Both directions take their limits
 * and the meaning of "*" from the table kRanges, so a change there affects reading and writing
 * together.
 */
#include "config/pv_cronjob.h"

#include <cstring>

namespace halvorn {
namespace {

struct FieldRange {
  int low;
  int high;
  bool starAllowed;  // false: "*" is an error
  bool starSetsAll;  // true: every entry; false: none
  bool starWhenAll;  // written as "*" when every entry is set (else when none is)
};

// Rows stand in the order of the field enum, which indexes them; the limits are inclusive.
// starSetsAll and starWhenAll agree in each row, so a "*" written by fieldText marks the same
// entries when it is read again. In both day fields "*" leaves nothing marked, and a fully marked
// field is written as "1-31" or "0-6" instead.
const FieldRange kRanges[] = {
    {0, 59, false, false, false},
    {0, 23, true, true, true},
    {1, 31, true, false, false},
    {1, 12, true, true, true},
    {0, 6, true, false, false},
};

bool isFieldSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

pv_cronjob::pv_cronjob() = default;
pv_cronjob::pv_cronjob(const pv_cronjob& other) = default;
pv_cronjob& pv_cronjob::operator=(const pv_cronjob& other) = default;
pv_cronjob::~pv_cronjob() = default;

void pv_cronjob::copyFrom(const pv_cronjob* other) {
  if (other == nullptr || other == this) return;
  *this = *other;
}

void pv_cronjob::defaultValues() { *this = pv_cronjob(); }

bool* pv_cronjob::entries(field which) {
  // The cast is allowed because this overload runs on a non-const object; the switch then exists
  // once.
  return const_cast<bool*>(static_cast<const pv_cronjob*>(this)->entries(which));
}

// The pointer is indexed by the value itself, not by its distance from the low limit, which is why
// the arrays for days of the month and months have an extra entry 0.
const bool* pv_cronjob::entries(field which) const {
  switch (which) {
    case MINUTES: return minutes_.data();
    case HOURS: return hours_.data();
    case DAYS_OF_MONTH: return daysOfMonth_.data();
    case MONTHS: return months_.data();
    default: return daysOfWeek_.data();
  }
}

bool pv_cronjob::isSet(field which, int index) const {
  const FieldRange& range = kRanges[which];
  if (index < range.low || index > range.high) return false;
  return entries(which)[index];
}

void pv_cronjob::set(field which, int index, bool value) {
  const FieldRange& range = kRanges[which];
  // The pointer from entries carries no size, so this test is what keeps an index inside its
  // array: 31 fits the days of the month but would run past the 24 hours.
  if (index < range.low || index > range.high) return;
  entries(which)[index] = value;
}

bool pv_cronjob::isMinute(int minute) const { return isSet(MINUTES, minute); }
// The line is rebuilt even when the index was out of range. A line kept as read, such as one with
// "0,1,2", is then replaced by the written form "0-2".
void pv_cronjob::setMinute(int minute, bool value) {
  set(MINUTES, minute, value);
  rebuildLine();
}
bool pv_cronjob::isHour(int hour) const { return isSet(HOURS, hour); }
void pv_cronjob::setHour(int hour, bool value) {
  set(HOURS, hour, value);
  rebuildLine();
}
bool pv_cronjob::isDayOfMonth(int day) const { return isSet(DAYS_OF_MONTH, day); }
void pv_cronjob::setDayOfMonth(int day, bool value) {
  set(DAYS_OF_MONTH, day, value);
  rebuildLine();
}
bool pv_cronjob::isMonthOfYear(int month) const { return isSet(MONTHS, month); }
void pv_cronjob::setMonthOfYear(int month, bool value) {
  set(MONTHS, month, value);
  rebuildLine();
}
bool pv_cronjob::isDayOfWeek(int day) const { return isSet(DAYS_OF_WEEK, day); }
void pv_cronjob::setDayOfWeek(int day, bool value) {
  set(DAYS_OF_WEEK, day, value);
  rebuildLine();
}

std::string pv_cronjob::getCommandStr() const { return command_; }
// The command is the rest of a job line as the reader takes it: a text that a read of its line
// gives back otherwise (a line break, blanks or tabs at its end) is refused. An empty command
// leaves the job without a line (a section does not take it).
bool pv_cronjob::setCommandStr(const char* command) {
  const std::string text = command == nullptr ? std::string() : std::string(command);
  if (text.empty()) {
    command_.clear();
    rebuildLine();
    return true;
  }
  // The section's reader drops the white space at the end of a line before it reads the job.
  std::string line = "0 * * * *\t" + text;
  line.erase(line.find_last_not_of(" \t\r\n") + 1);
  // Reading a trial line decides instead of a list of forbidden characters. "run\nx" comes back as
  // "run", and "run " has lost its blank above, so both are refused. "  run" passes, because just
  // one separator is dropped after the fifth field.
  pv_cronjob probe;
  if (probe.readLine(line.c_str()) != 0 || probe.command_ != text) return false;
  command_ = text;
  rebuildLine();
  return true;
}

// The line text is left out: jobs read from "1,2,3" and "1-3" are the same when the rest agrees.
bool pv_cronjob::sameAs(const pv_cronjob& other) const {
  return minutes_ == other.minutes_ && hours_ == other.hours_ && daysOfMonth_ == other.daysOfMonth_ &&
         months_ == other.months_ && daysOfWeek_ == other.daysOfWeek_ && command_ == other.command_;
}

std::string pv_cronjob::getStringValue() const { return line_; }

// Parses into a local job, so a missing part or a faulty field leaves this object as it was.
// Missing parts are looked for first: a line without a command gives -1 even when one of its
// fields is faulty.
int pv_cronjob::readLine(const char* line) {
  pv_cronjob job;
  const char* p = line == nullptr ? "" : line;
  std::string fields[FIELD_COUNT];
  for (std::string& text : fields) {
    while (isFieldSeparator(*p)) ++p;
    if (*p == '\0') return -1;
    const char* start = p;
    while (*p != '\0' && !isFieldSeparator(*p)) ++p;
    text.assign(start, p);
  }
  if (*p == '\0') return -1;  // no command
  // Skips exactly one separator; further blanks belong to the command.
  const char* command = p + 1;
  const std::size_t commandLength = std::strcspn(command, "\r\n");
  if (commandLength == 0) return -1;
  for (int which = MINUTES; which < FIELD_COUNT; ++which) {
    const int error = job.readField(static_cast<field>(which), fields[which]);
    if (error != 0) return error;
  }
  job.command_.assign(command, commandLength);
  // A null line cannot get here, since it was treated as empty text and left at the first field.
  job.line_ = line;
  *this = job;
  return 0;
}

// Collects digits in pending and marks entries at each "," and at the end. For "1-5,9" the "-"
// stores 1 as rangeStart, the "," marks 1 to 5, and the end of the text marks 9.
int pv_cronjob::readField(field which, const std::string& text) {
  const FieldRange& range = kRanges[which];
  bool* marks = entries(which);
  long pending = 0;
  bool hasDigits = false;
  long rangeStart = -1;
  auto inRange = [&range](long value) { return value >= range.low && value <= range.high; };
  auto markUpTo = [&](long value) {
    if (!inRange(value)) return false;
    if (rangeStart < 0) {
      marks[value] = true;
    } else {
      for (long i = rangeStart; i <= value; ++i) marks[i] = true;
    }
    rangeStart = -1;
    return true;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      // Digits stop counting once the number reaches 1000000, so a long run cannot overflow; the
      // value is far out of range by then and gives 1557.
      if (pending < 1000000) pending = pending * 10 + (c - '0');
      hasDigits = true;
    } else if (c == '-') {
      if (!hasDigits) return 1560;
      if (!inRange(pending)) return 1557;
      rangeStart = pending;
      pending = 0;
      hasDigits = false;
    } else if (c == ',') {
      if (!hasDigits) return 1559;
      if (!markUpTo(pending)) return 1557;
      pending = 0;
      hasDigits = false;
    } else if (c == '*') {
      if (!range.starAllowed) return 1558;
      if (range.starSetsAll) {
        for (int v = range.low; v <= range.high; ++v) marks[v] = true;
      }
      // Leaves before the final markUpTo, which would take the untouched pending as the number 0:
      // an error for days of the month, a wrongly marked 0 for days of the week.
      if (i == 0) return 0;
      break;
    } else {
      return 1556;
    }
  }
  return markUpTo(pending) ? 0 : 1557;
}

// Marks 1, 2, 3 and 7 give "1-3,7". Minutes, hours or months with nothing marked give an empty
// text, and the line then does not read back as this job.
std::string pv_cronjob::fieldText(field which) const {
  const FieldRange& range = kRanges[which];
  const bool* marks = entries(which);
  int setCount = 0;
  for (int v = range.low; v <= range.high; ++v) setCount += marks[v] ? 1 : 0;
  const int size = range.high - range.low + 1;
  if (range.starAllowed && range.starWhenAll && setCount == size) return "*";
  if (range.starAllowed && !range.starWhenAll && setCount == 0) return "*";
  std::string text;
  for (int v = range.low; v <= range.high; ++v) {
    if (!marks[v]) continue;
    int last = v;
    while (last + 1 <= range.high && marks[last + 1]) ++last;
    if (!text.empty()) text += ',';
    text += std::to_string(v);
    if (last > v) text += "-" + std::to_string(last);
    // The loop's own increment then moves on to the entry after the run.
    v = last;
  }
  return text;
}

void pv_cronjob::rebuildLine() {
  if (command_.empty()) {
    line_.clear();
    return;
  }
  line_.clear();
  for (int which = MINUTES; which < FIELD_COUNT; ++which) {
    line_ += fieldText(static_cast<field>(which));
    line_ += '\t';
  }
  line_ += command_;
}

}  // namespace halvorn
