/*
 * Converts a taxonomy rule between its text and its typed parts. readRule takes the file type, the
 * chop letters and the quoted expression in that order, and getStringValue writes them back in the
 * same order. Both use kTypeNames, so a type without a row there can be neither read nor written.
 * The database name is no part of the text and is set separately.
 */
#include "taxonomy/pv_parserule_plus.h"

#include <cstring>

#include "core/pv_errs.h"
#include "config/pv_section_source.h"

namespace halvorn {
namespace {

struct TypeName {
  const char* name;
  TAX_SPECIES_FORMAT type;
};

// In the order in which a rule's text is tested.
const TypeName kTypeNames[] = {
    {"NCBI", TAX_SPECIES_NCBI},
    {"GI2TAXID", TAX_SPECIES_GI2TAXID},
    {"SWISSPROT", TAX_SPECIES_SWISSPROT},
    {"PDB", TAX_SPECIES_PDB},
};

const char* typeName(TAX_SPECIES_FORMAT type) {
  for (const TypeName& entry : kTypeNames) {
    if (entry.type == type) return entry.name;
  }
  return nullptr;
}

// The test for NUL has to come first: strchr also finds the terminator of `set`, so without it the
// loop would run past the end of `text`.
const char* skip(const char* text, const char* set) {
  while (*text != '\0' && std::strchr(set, *text) != nullptr) ++text;
  return text;
}

}  // namespace

pv_parserule_plus::pv_parserule_plus() = default;

pv_parserule_plus::pv_parserule_plus(const pv_parserule_plus& other) { copyFrom(&other); }

pv_parserule_plus& pv_parserule_plus::operator=(const pv_parserule_plus& other) {
  copyFrom(&other);
  return *this;
}

pv_parserule_plus::~pv_parserule_plus() = default;

// Copy constructor and assignment both rely on this, so a new member has to be added here as well
// as in defaultValues.
void pv_parserule_plus::copyFrom(const pv_parserule_plus* other) {
  if (other == nullptr || other == this) return;
  rule_.copyFrom(&other->rule_);
  fileType_ = other->fileType_;
  chopSource_ = other->chopSource_;
  nameOfDb_ = other->nameOfDb_;
}

void pv_parserule_plus::defaultValues() {
  rule_.defaultValues();
  fileType_ = TAX_SPECIES_NCBI;
  chopSource_ = 0;
  nameOfDb_.clear();
}

// The pointer leads into this object: it shows later changes to the rule and ends with the object.
const pv_parserule* pv_parserule_plus::getRule() const { return &rule_; }

void pv_parserule_plus::setRule(const pv_parserule* rule) { rule_.copyFrom(rule); }

TAX_SPECIES_FORMAT pv_parserule_plus::getFileTypeToSearch() const { return fileType_; }

void pv_parserule_plus::setFileTypeToSearch(TAX_SPECIES_FORMAT type) { fileType_ = type; }

unsigned pv_parserule_plus::getChopSource() const { return chopSource_; }

void pv_parserule_plus::setChopSource(unsigned chop) { chopSource_ = chop; }

std::string pv_parserule_plus::getNameOfDB() const { return nameOfDb_; }

void pv_parserule_plus::setNameOfDB(const char* name) { nameOfDb_ = name == nullptr ? std::string() : name; }

std::string pv_parserule_plus::getStringValue() const {
  const char* type = typeName(fileType_);
  if (rule_.getRuleStr().empty() || type == nullptr) return std::string();
  // For example, type PDB with flags 5 (1 + 4) and the expression ">(.*)" gives PDB, CHOP:PW
  // ">(.*)". The blank before the quote is needed, as it ends the flag letters in readRule.
  std::string text = std::string(type) + ", CHOP:";
  if (chopSource_ & 1u) text += 'P';
  if (chopSource_ & 2u) text += 'S';
  if (chopSource_ & 4u) text += 'W';
  return text + " \"" + rule_.getRuleStr() + "\"";
}

bool pv_parserule_plus::readRule(const char* wholeLine, const char* text, pv_errs* errs,
                                 const std::string& fileName) {
  const char* line = wholeLine == nullptr ? "" : wholeLine;
  auto reject = [&]() {
    if (errs != nullptr) errs->setError(1551, fileName.c_str(), line);
    return false;
  };
  if (text == nullptr) return reject();
  const char* p = skip(text, " \t");
  const TypeName* found = nullptr;
  for (const TypeName& entry : kTypeNames) {
    // Only the beginning is compared, so "PDBx" matches PDB here and is rejected at the "CHOP:"
    // test below.
    if (std::strncmp(p, entry.name, std::strlen(entry.name)) == 0) {
      found = &entry;
      break;
    }
  }
  if (found == nullptr) return reject();
  // Type and flags are stored as they are read; a rejection further on leaves them changed while
  // rule_ keeps its earlier expression.
  fileType_ = found->type;
  chopSource_ = 0;
  p = skip(p + std::strlen(found->name), " \t,");
  if (std::strncmp(p, "CHOP:", 5) != 0) return reject();
  // Only a blank or the end of the text stops the letters; a tab or a quote directly after them is
  // rejected. "PS" gives 1, then 3, and a repeated letter changes nothing.
  for (p += 5; *p != '\0' && *p != ' '; ++p) {
    switch (*p) {
      case 'P': case 'p': chopSource_ |= 1u; break;
      case 'S': case 's': chopSource_ |= 2u; break;
      case 'W': case 'w': chopSource_ |= 4u; break;
      default: return reject();
    }
  }
  std::string expression;
  if (!pv_section_source::getStringExcludingQuotes(p, expression, errs, fileName)) return reject();
  rule_.setRuleStr(expression.c_str());
  rule_.setAvailable(true);
  rule_.compileAccessionRegex(errs);
  return true;
}

}  // namespace halvorn
