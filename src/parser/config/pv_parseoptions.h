#pragma once

#include <array>
#include <memory>

#include "core/pv_customproperty.h"
#include "config/pv_parserule.h"

namespace halvorn {

class pv_section_source;

// The PARSE section: 256 numbered rule slots ("RULE_<n>" lines with the expression in double
// quotes), and every line of the section kept in the property list (default delimiter a tab)
// for saving. Rules are not compiled when read; the main file compiles those that active
// databases use.
class pv_parseoptions : public pv_customproperty {
 public:
  static constexpr int numberOfRules = 256;
  static constexpr int maxRuleLength = 126;  // longest expression read from a file

  pv_parseoptions();
  pv_parseoptions(const pv_parseoptions& other);
  pv_parseoptions& operator=(const pv_parseoptions& other);
  ~pv_parseoptions() override;

  // The lines, every slot (compiled again where the source was compiled) and the flag.
  void copyFrom(const pv_parseoptions* other);
  // No lines (default delimiter a tab), section not available, every slot reset.
  virtual void defaultValues();

  bool isSectionAvailable() const;
  void setSectionAvailable(bool available);

  int getNumberOfParseRules() const;
  // The slot 0 .. 255; null outside.
  const pv_parserule* getParseRule(int number) const;
  pv_parserule* getParseRuleForCompiling(int number);
  // Copies `rule` into slot `number` and sets the line RULE_<number> to the quoted expression
  // (deletes that line when the rule is not available).
  // False, nothing changed, for a rule a read of the section would not give back (an
  // expression longer than 126 characters or with a line break).
  bool setParseRule(int number, const pv_parserule* rule);
  // Resets slot `number` and deletes its line.
  void dropParseRule(int number);
  // Deletes every "RULE_" line and resets all slots.
  void clearParseRules();
  // The highest defined slot holding exactly `expression`; else defines the lowest free slot
  // from 1 up (setting `added`); -1 when slots 1 to 255 are all defined.
  int findOrAddParseRule(const char* expression, bool& added);

  // Reads the section's lines (pv_section_source.h): 1546 to 1550 for faulty rule lines,
  // which stay in the section's text.
  void readSection(pv_section_source& in);

 private:
  void readRuleLine(pv_section_source& in, const char* line);

  bool available_ = false;
  std::array<pv_parserule, numberOfRules> rules_;
};

}  // namespace halvorn
