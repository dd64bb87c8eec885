/*
 * Keeps the numbered parse rules in two forms side by side: the section's text lines in the
 * inherited property list, which is what gets saved, and the rule slots parsed from them. Reading
 * fills both, line by line, while the editing methods change a slot and its line together so that
 * the two stay in step. Slots are not compiled here on reading; callers get a writable slot for
 * that.
 */
#include "config/pv_parseoptions.h"

#include <cstring>
#include <string>

#include "core/pv_line_scanner.h"
#include "config/pv_section_read_back.h"
#include "config/pv_section_source.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

std::string ruleName(int number) { return "RULE_" + std::to_string(number); }

// Guards each slot access by number: a negative number must be refused before the cast to size_t
// turns it into a huge index.
bool isSlot(int number) { return number >= 0 && number < pv_parseoptions::numberOfRules; }

}  // namespace

pv_parseoptions::pv_parseoptions() { defaultValues(); }

pv_parseoptions::pv_parseoptions(const pv_parseoptions& other) : pv_customproperty() {
  defaultValues();
  copyFrom(&other);
}

pv_parseoptions& pv_parseoptions::operator=(const pv_parseoptions& other) {
  copyFrom(&other);
  return *this;
}

pv_parseoptions::~pv_parseoptions() = default;

void pv_parseoptions::copyFrom(const pv_parseoptions* other) {
  if (other == nullptr || other == this) return;
  pv_customproperty::copyFrom(other);
  for (int i = 0; i < numberOfRules; ++i) rules_[i].copyFrom(&other->rules_[i]);
  available_ = other->available_;
}

void pv_parseoptions::defaultValues() {
  pv_customproperty::defaultValues();
  refuseEndLines();
  setDefaultDelimiter("\t");
  available_ = false;
  for (pv_parserule& rule : rules_) rule.defaultValues();
}

bool pv_parseoptions::isSectionAvailable() const { return available_; }
void pv_parseoptions::setSectionAvailable(bool available) { available_ = available; }

int pv_parseoptions::getNumberOfParseRules() const { return numberOfRules; }

const pv_parserule* pv_parseoptions::getParseRule(int number) const {
  return isSlot(number) ? &rules_[static_cast<std::size_t>(number)] : nullptr;
}

pv_parserule* pv_parseoptions::getParseRuleForCompiling(int number) {
  return isSlot(number) ? &rules_[static_cast<std::size_t>(number)] : nullptr;
}

// Taken only when a read of the section gives the rule back: an expression of at most 126
// characters on one line.
bool pv_parseoptions::setParseRule(int number, const pv_parserule* rule) {
  if (!isSlot(number) || rule == nullptr) return false;
  const std::size_t slot = static_cast<std::size_t>(number);
  return pv_section_read_back::changeLines(
      *this,
      [&](pv_parseoptions& p) {
        p.rules_[slot].copyFrom(rule);
        const std::string name = ruleName(number);
        if (!rule->isAvailable()) {
          p.delProp(name.c_str());
          return true;
        }
        // Quoted because readRuleLine takes the expression from between the first and the last
        // double quote.
        const std::string value = "\"" + rule->getRuleStr() + "\"";
        return p.setPropValStringByName(name.c_str(), value.c_str(), false);
      },
      [&](const pv_parseoptions& read, pv_parseoptions&) {
        // For a rule that is not available only the flag counts, since its line was deleted and no
        // expression can come back.
        return read.rules_[slot].isAvailable() == rule->isAvailable() &&
               (!rule->isAvailable() || read.rules_[slot].getRuleStr() == rule->getRuleStr());
      });
}

void pv_parseoptions::dropParseRule(int number) {
  if (!isSlot(number)) return;
  rules_[static_cast<std::size_t>(number)].defaultValues();
  delProp(ruleName(number).c_str());
}

void pv_parseoptions::clearParseRules() {
  delPropStart("RULE_");
  for (pv_parserule& rule : rules_) rule.defaultValues();
}

int pv_parseoptions::findOrAddParseRule(const char* expression, bool& added) {
  added = false;
  const std::string wanted = expression == nullptr ? std::string() : std::string(expression);
  // Searches downwards, so with the same expression in slots 3 and 7 the result is 7. Slot 0 can
  // be found here, although the loop below never assigns it.
  for (int i = numberOfRules - 1; i >= 0; --i) {
    if (rules_[i].isAvailable() && rules_[i].getRuleStr() == wanted) return i;
  }
  for (int i = 1; i < numberOfRules; ++i) {
    if (rules_[i].isAvailable()) continue;
    pv_parserule rule;
    // An expression with a line break is refused here and one of 127 characters by setParseRule;
    // both give -1 with `added` still false, even when slots are free.
    if (!rule.setRuleStr(wanted.c_str())) return -1;
    rule.setAvailable(true);
    if (!setParseRule(i, &rule)) return -1;
    added = true;
    return i;
  }
  return -1;
}

// Slots are not reset first, so a rule already defined before the call makes its line a duplicate
// (1548).
void pv_parseoptions::readSection(pv_section_source& in) {
  available_ = true;
  while (char* line = in.nextSectionLine()) {
    // Stored before trimming and checking, so comments, blank lines and faulty rules also stay in
    // the text.
    appendText(line, false);
    trimRight(line);
    if (line[0] == '#' || isBlankLine(line)) continue;
    readRuleLine(in, line);
  }
}

void pv_parseoptions::readRuleLine(pv_section_source& in, const char* line) {
  const char* file = in.fileName().c_str();
  if (compareStartNoCase(line, "RULE_", 5) != 0) {
    in.errs().setError(1546, file, line);
    return;
  }
  const int number = pv_line_scanner::atoi(line + 5);
  if (!isSlot(number)) {
    in.errs().setError(1547, file, numberOfRules, line);
    return;
  }
  pv_parserule& rule = rules_[static_cast<std::size_t>(number)];
  // The first definition of a number wins; a later one is reported and leaves the slot as it is.
  if (rule.isAvailable()) {
    in.errs().setError(1548, file, number, line);
    return;
  }
  // Outermost quotes are used, so quotes inside belong to the expression: "a"b" gives a"b. Equal
  // pointers mean a single quote, while "" is accepted as an empty expression.
  const char* first = std::strchr(line, '"');
  const char* last = std::strrchr(line, '"');
  if (first == nullptr || first == last) {
    in.errs().setError(1549, file, line);
    return;
  }
  const std::string expression(first + 1, last);
  if (static_cast<int>(expression.size()) > maxRuleLength) {
    // The reported limit counts both quotes: 126 + 2 = 128.
    in.errs().setError(1550, file, maxRuleLength + 2, line);
    return;
  }
  rule.setRuleStr(expression.c_str());
  rule.setAvailable(true);
}

}  // namespace halvorn
