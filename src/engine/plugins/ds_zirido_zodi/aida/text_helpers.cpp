/*
 * Edits 8-bit strings in place and turns date texts into DateTime values. Several parameters are
 * input and output at once, so a caller's string is changed, or left as it was when a helper finds
 * nothing to do. Date reading runs through several of the helpers: ParseDateTimeText filters and
 * copies, ParseDateText trims, strips brackets, blanks the separators and tries an all-number
 * layout before one with a month name.
 */
#include "aida/text_helpers.h"

#include <cctype>
#include <locale>
#include <map>
#include <sstream>

#include <boost/tokenizer.hpp>

namespace ZDAL::AIDA {

namespace {

const std::map<std::string, int>& monthNumbers()
{
  static const std::map<std::string, int> months = {
      {"JAN", 1}, {"FEB", 2}, {"MAR", 3}, {"APR", 4},  {"MAY", 5},  {"JUN", 6},
      {"JUL", 7}, {"AUG", 8}, {"SEP", 9}, {"OCT", 10}, {"NOV", 11}, {"DEC", 12},
  };
  return months;
}

struct DateFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Fields read before a failure stay in `f`, so the caller resets it before another attempt. Text
// behind the sixth number is not looked at.
bool readNumericForm(const std::string& text, DateFields& f)
{
  std::istringstream in(text);
  // The classic locale keeps digit grouping of the program's global locale out of the number
  // parsing.
  in.imbue(std::locale::classic());
  in >> f.year >> f.month >> f.day >> f.hour >> f.minute >> f.second;
  return !in.fail();
}

bool readWordForm(const std::string& text, DateFields& f)
{
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  std::string weekday;
  std::string month;
  in >> weekday >> month >> f.day >> f.hour >> f.minute >> f.second >> f.year;
  if (in.fail()) return false;
  // The table's keys are upper case, so "Mar" and "mar" both find 3; a spelled-out "March" finds
  // nothing.
  ToUpper(month);
  const auto found = monthNumbers().find(month);
  if (found == monthNumbers().end()) return false;
  f.month = found->second;
  return true;
}

}  // namespace

void ToUpper(std::string& text)
{
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 may have.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void ToLower(std::string& text)
{
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void Trim(std::string& text)
{
  if (text.empty()) return;
  // Line feeds go before blanks, so one behind a blank stays: " \nabc" becomes "\nabc".
  if (text.front() == '\n') text.erase(0, 1);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  const size_t last = text.find_last_not_of(" \t");
  text = text.substr(first, last - first + 1);
}

void StripEnclosingChars(std::string& text, char open, char close)
{
  if (text.size() < 2) return;
  // Each end is tested by itself, so "<abc" loses its bracket without a matching one.
  if (text.back() == close) text.pop_back();
  if (!text.empty() && text.front() == open) text.erase(0, 1);
}

std::string FileExtension(const std::string& name)
{
  const size_t dot = name.rfind('.');
  // For "a.baf" the count is 5 - 1 - 1 = 3 and "baf" is returned; "a.html" gives 4 and an empty
  // result.
  if (dot == std::string::npos || name.size() - dot - 1 > 3) return std::string();
  return name.substr(dot + 1);
}

void LastPathComponent(std::string& path)
{
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  // "a/b/" is cut to "a/b" and searched again, giving "b"; "b/" has no further slash and ends as
  // "b".
  if (slash + 1 == path.size()) {
    path.pop_back();
    slash = path.rfind('/');
    if (slash == std::string::npos) return;
  }
  path = path.substr(slash + 1);
}

void SplitPath(std::string& path, std::string& name, std::string& directory)
{
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  if (slash + 1 == path.size()) {
    path.pop_back();
    slash = path.rfind('/');
    if (slash == std::string::npos) {
      directory = path;
      return;
    }
  }
  // "a/b" gives name "b" and directory "a"; "/b" gives an empty directory.
  name = path.substr(slash + 1);
  directory = path.substr(0, slash);
}

void RemoveSubstring(std::string& text, const std::string& part)
{
  if (part.empty() || part.size() >= text.size()) return;
  // A removal can join a new match, hence the search from the start: "aabb" without "ab" becomes
  // "ab", then empty. An empty `part` would be found forever, which the check above rules out.
  for (size_t found = text.find(part); found != std::string::npos; found = text.find(part)) {
    text.erase(found, part.size());
  }
}

void Tokenize(std::vector<std::string>& out, char separator, const std::string& text)
{
  out.clear();
  out.reserve(20);
  const char separators[2] = {separator, '\0'};
  const boost::char_separator<char> rule(separators);
  const boost::tokenizer<boost::char_separator<char>> pieces(text, rule);
  out.assign(pieces.begin(), pieces.end());
}

void ParseDateText(ZFL::GENERIC::DateTime& out, std::string& text, char a, char b, char c)
{
  Trim(text);
  StripEnclosingChars(text, '<', '>');
  // With '-', 'T' and ':' the text "2011-03-07T10:20:30" becomes "2011 03 07 10 20 30", which the
  // numeric form reads.
  for (const char separator : {a, b, c}) {
    for (char& ch : text) {
      if (ch == separator) ch = ' ';
    }
  }
  DateFields fields;
  if (!readNumericForm(text, fields)) {
    fields = DateFields();
    if (!readWordForm(text, fields)) return;
  }
  out = ZFL::GENERIC::DateTime(ZFL::GENERIC::DateTimeValue(fields.year, fields.month, fields.day, fields.hour,
                                                          fields.minute, fields.second, 0));
}

void ParseDateTimeText(ZFL::GENERIC::DateTime& out, const std::string& text, char a, char b, char c)
{
  if (text.find('Z') != std::string::npos || text.find("UTC") != std::string::npos) return;
  // ParseDateText rewrites its text, so the caller's constant string needs a copy.
  std::string copy = text;
  ParseDateText(out, copy, a, b, c);
}

}  // namespace ZDAL::AIDA
