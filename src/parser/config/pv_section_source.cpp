/*
 * Hands out lines from a file source one at a time through a single buffer, and offers static
 * helpers that pick values out of a line. The section read is built on the plain line read, so
 * both share the buffer, the line count and the end flag, and each read overwrites the text of the
 * one before. An end line is set aside until it is collected, which should happen before the next
 * section is read.
 */
#include "config/pv_section_source.h"

#include <cstring>

#include "core/pv_filesource.h"
#include "core/pv_text_utils.h"

namespace halvorn {

pv_section_source::pv_section_source(pv_filesource& source, pv_errs& errs, std::string fileName,
                                     const pv_connection_settings& settings)
    : source_(source), errs_(errs), fileName_(std::move(fileName)), settings_(settings) {
  buffer_[0] = '\0';
}

char* pv_section_source::nextLine() {
  // Once a read has failed, the source is not asked again and every later call gives null.
  if (ended_) return nullptr;
  int length = 0;
  char* start = buffer_;
  if (!source_.getLine(buffer_, lineCapacity, &length, &start)) {
    ended_ = true;
    return nullptr;
  }
  ++lineNumber_;
  return start;
}

const char* pv_section_source::rawLine() const { return buffer_; }

bool pv_section_source::countEntry() { return source_.countEntry(); }

char* pv_section_source::nextSectionLine() {
  char* line = nextLine();
  if (line == nullptr) return nullptr;
  if (isEndLine(line)) {
    // Copied, because the next read overwrites the buffer that line points into.
    endLine_ = line;
    // Blanks and tabs at the end go, as on every line a section keeps; a CR stays.
    while (!endLine_.empty() && (endLine_.back() == ' ' || endLine_.back() == '\t')) endLine_.pop_back();
    return nullptr;
  }
  return line;
}

std::string pv_section_source::takeEndLine() {
  std::string line;
  line.swap(endLine_);
  return line;
}

bool pv_section_source::atEndOfSource() const { return ended_; }

// Nothing clears includeCut_, so one dropped include keeps this false for the object's life.
bool pv_section_source::isReadWhole() const { return source_.isReadWhole() && !includeCut_; }

void pv_section_source::markNotReadWhole() { includeCut_ = true; }

bool pv_section_source::allowsIncludes() const { return allowsIncludes_; }

void pv_section_source::setAllowsIncludes(bool allowed) { allowsIncludes_ = allowed; }

int pv_section_source::lineNumber() const { return lineNumber_; }

pv_errs& pv_section_source::errs() { return errs_; }

const std::string& pv_section_source::fileName() const { return fileName_; }

const pv_connection_settings& pv_section_source::settings() const { return settings_; }

bool pv_section_source::isEndLine(const char* line) {
  // Three matching letters mean line[3] is at worst the terminator. "End 2" passes, "endless" does
  // not.
  if (line == nullptr || compareStartNoCase(line, "end", 3) != 0) return false;
  const char next = line[3];
  return next == '\0' || next == ' ' || next == '\t' || next == '\r' || next == '\n';
}

bool pv_section_source::getStringExcludingQuotes(const char* text, std::string& out, pv_errs* errs,
                                                 const std::string& fileName) {
  out.clear();
  const char* first = text == nullptr ? nullptr : std::strchr(text, '"');
  const char* last = text == nullptr ? nullptr : std::strrchr(text, '"');
  // Equal pointers mean one quote or none. The outermost pair counts: a "b" c "d" gives b" c "d.
  if (first == nullptr || last == first) {
    if (errs != nullptr) errs->setError(1551, fileName.c_str(), text == nullptr ? "" : text);
    return false;
  }
  out.assign(first + 1, last);
  return true;
}

std::string pv_section_source::readToEndOfLine(const char* text, int maximum) {
  std::string value;
  if (text == nullptr) return value;
  while (*text == ' ' || *text == '\t') ++text;
  const bool quoted = *text == '"' || *text == '\'';
  if (quoted) ++text;
  while (*text != '\0' && *text != '\r' && *text != '\n' && static_cast<int>(value.size()) < maximum) {
    value.push_back(*text++);
  }
  // Only a quote in last place goes: "abc" gives abc, but with a blank after it the closing quote
  // stays in the value.
  if (quoted && !value.empty() && (value.back() == '"' || value.back() == '\'')) value.pop_back();
  return value;
}

}  // namespace halvorn
