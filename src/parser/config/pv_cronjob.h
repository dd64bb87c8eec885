#pragma once

#include <array>
#include <string>

namespace halvorn {

// One scheduled job of the Cron section: the minutes, hours, days of the month, months and
// days of the week at which it runs, and its command. The line text is the job's line as read,
// or, after any setter, the five fields and the command joined by tabs (each field as "*" or
// as runs "a-b" joined by ","; empty when the command is empty).
class pv_cronjob {
 public:
  pv_cronjob();
  pv_cronjob(const pv_cronjob& other);
  pv_cronjob& operator=(const pv_cronjob& other);
  virtual ~pv_cronjob();

  void copyFrom(const pv_cronjob* other);
  void defaultValues();

  // Indexes outside a field's entries give false and set nothing.
  bool isMinute(int minute) const;          // 0 .. 59
  void setMinute(int minute, bool value);
  bool isHour(int hour) const;              // 0 .. 23
  void setHour(int hour, bool value);
  bool isDayOfMonth(int day) const;         // 1 .. 31
  void setDayOfMonth(int day, bool value);
  bool isMonthOfYear(int month) const;      // 1 .. 12
  void setMonthOfYear(int month, bool value);
  bool isDayOfWeek(int day) const;          // 0 .. 6
  void setDayOfWeek(int day, bool value);
  std::string getCommandStr() const;
  // False, nothing changed, for a command that a read of the job's line gives back otherwise:
  // with a line break, or with a blank or tab at its end. An empty command empties the line.
  bool setCommandStr(const char* command);
  // The same schedule and command.
  bool sameAs(const pv_cronjob& other) const;
  std::string getStringValue() const;

  // Parses a job line (trailing white space already removed). 0 when a job resulted (the
  // line becomes its line text); -1 when a field or the command is missing (no error);
  // otherwise the error code of the first faulty field: 1556 invalid character, 1557 number
  // out of range, 1558 "*" in the minutes, 1559 "," or 1560 "-" without a number before it.
  int readLine(const char* line);

 private:
  enum field { MINUTES, HOURS, DAYS_OF_MONTH, MONTHS, DAYS_OF_WEEK, FIELD_COUNT };

  bool* entries(field which);
  const bool* entries(field which) const;
  bool isSet(field which, int index) const;
  void set(field which, int index, bool value);
  int readField(field which, const std::string& text);
  std::string fieldText(field which) const;
  void rebuildLine();

  std::array<bool, 60> minutes_{};
  std::array<bool, 24> hours_{};
  std::array<bool, 32> daysOfMonth_{};
  std::array<bool, 13> months_{};
  std::array<bool, 7> daysOfWeek_{};
  std::string command_;
  std::string line_;
};

}  // namespace halvorn
