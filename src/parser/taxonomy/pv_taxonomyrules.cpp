/*
 * Reads one configuration section of taxonomy rules into typed members and keeps the section's
 * lines beside them, so that a setter can change a value and its line together. Reading passes
 * each line through three key readers in turn and reports keys that exclude each other once the
 * section has ended. Changes that might not survive a read go through
 * pv_section_read_back::changeLines, which is given one function that edits and one that compares
 * the result with what a read returns. Simple flags, the taxonomy id and the clearing methods
 * change member and lines directly. Both ways rely on the same key matching as the reader.
 */
#include "taxonomy/pv_taxonomyrules.h"

#include <algorithm>
#include <cstring>

#include "core/pv_line_scanner.h"
#include "config/pv_section_read_back.h"
#include "config/pv_section_source.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

// The same set cuts file lists and word lists when they are read, so no item can hold a blank,
// comma or tab; the append methods depend on this to refuse such text.
constexpr const char* kItemSeparators = " ,\t";

// Makes a deep copy: every element becomes a new object owned by the new list, since unique_ptr
// cannot be copied and two rule sets must not share files or rules. Elements must not be null, as
// each one is dereferenced.
template <typename T>
std::vector<std::unique_ptr<T>> duplicate(const std::vector<std::unique_ptr<T>>& list) {
  std::vector<std::unique_ptr<T>> copy;
  copy.reserve(list.size());
  for (const auto& element : list) copy.push_back(std::make_unique<T>(*element));
  return copy;
}

// The test for the end of the text has to come first: strchr also finds the terminating NUL of the
// set, so without that test the loop would run past the end of the text.
const char* skipSet(const char* text, const char* set) {
  while (*text != '\0' && std::strchr(set, *text) != nullptr) ++text;
  return text;
}

// The items of `text`, cut at blanks, commas and tabs (runs of them count as one).
std::vector<std::string> itemsOf(const char* text) {
  // For " a,, b" the first skip lands on "a", strcspn gives length 1, the next skip passes ",, "
  // and lands on "b", and the result is {"a", "b"}. Text made only of separators gives an empty
  // list.
  std::vector<std::string> items;
  for (const char* item = skipSet(text, kItemSeparators); *item != '\0';) {
    const std::size_t length = std::strcspn(item, kItemSeparators);
    items.emplace_back(item, length);
    item = skipSet(item + length, kItemSeparators);
  }
  return items;
}

// Changes only the ASCII letters a to z, whatever the locale; other bytes, such as those of UTF-8
// letters, stay as they are.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Only the beginning is compared and no end of word is asked for, so "TaxIDs" also begins with
// "TaxID". Key matching in the reader and in the setters shares this looseness and has to stay the
// same in both.
bool beginsWithNoCase(const char* text, const char* prefix) {
  return compareStartNoCase(text, prefix, static_cast<unsigned>(std::strlen(prefix))) == 0;
}

// An integer after the key (as sscanf "%d" reads it) into `value`, which keeps its value when
// there is none.
void readIntAfter(const char* after, int32_t& value) { pv_line_scanner(after).readInt(value); }

// The text after a key and one further character (nothing when the line ends at the key).
const char* afterOneMore(const char* after) { return *after == '\0' ? after : after + 1; }

// The keys in the order in which the reader tries them: a line belongs to the first key that
// begins it, letter case ignored.
const char* const kKeysInReadingOrder[] = {
    "Enabled",         "Identifier",      "ErrorLevel",         "FromRefFile",  "ConcatRefFileLines",
    "DescriptionLineSep", "GencodeFiles", "TaxID",              "MitochondrialTranslation",
    "SrcDatabaseRule", "DoThisRuleFirst", "AccFromSpeciesLine", "SpeciesFiles", "StrStrFiles",
    "NodesFiles",      "RULE_",           "DefaultRule",        "StrStrRule",   "NoBreakDescLineIf",
    "PrefixRemoves",   "SuffixRemoves",   "QuickRefSearch"};

// Finds the key under which the reader would take a line of this name, then asks whether it is the
// given one. The last comparison is exact, so callers must spell the key as in the table:
// "rule_ipi" is taken as "RULE_", but asking with "Rule_" would give false. A name that no key
// begins belongs to none.
bool takenAsKey(const std::string& name, const char* key) {
  for (const char* candidate : kKeysInReadingOrder) {
    if (beginsWithNoCase(name.c_str(), candidate)) return std::strcmp(candidate, key) == 0;
  }
  return false;
}

}  // namespace

// What the reader of one section remembers across its lines.
struct pv_taxonomyrules::ReadState {
  // Set by any TaxID line, even one without a readable number, because the conflict concerns the
  // presence of the key and not its value.
  bool hasTaxId = false;
  std::string firstConflict;  // first line that a database-level taxonomy id excludes

  // Keeps only the first conflicting line, since one 1552 error is reported for the whole section
  // and names one line.
  void conflict(const std::string& line) {
    if (firstConflict.empty()) firstConflict = line;
  }
};

// A key given twice: the reader takes the last line, so the setters change that one.
pv_taxonomyrules::pv_taxonomyrules() : pv_customproperty(LAST_OF_NAME) { defaultValues(); }

// The base gets its mode here because a copy constructor does not take it over by itself; copyFrom
// then sets the defaults before it copies, so no member is left without a value.
pv_taxonomyrules::pv_taxonomyrules(const pv_taxonomyrules& src) : pv_customproperty(LAST_OF_NAME) { copyFrom(&src); }

pv_taxonomyrules& pv_taxonomyrules::operator=(const pv_taxonomyrules& src) {
  copyFrom(&src);
  return *this;
}

pv_taxonomyrules::~pv_taxonomyrules() = default;

// A null source leaves this object as it was. The test for self-copy is needed because
// defaultValues would empty the source before anything was read from it. The lines are copied by
// the base class and the typed values here, so a new member has to be added both here and in
// defaultValues.
void pv_taxonomyrules::copyFrom(const pv_taxonomyrules* src) {
  if (src == nullptr || src == this) return;
  defaultValues();
  pv_customproperty::copyFrom(src);
  sectionAvailable_ = src->sectionAvailable_;
  enabled_ = src->enabled_;
  identifier_ = src->identifier_;
  errorLevel_ = src->errorLevel_;
  fromRefFile_ = src->fromRefFile_;
  concatRefFileLines_ = src->concatRefFileLines_;
  descriptionLineSep_ = src->descriptionLineSep_;
  noBreakDescLineIf_ = src->noBreakDescLineIf_;
  speciesFiles_ = duplicate(src->speciesFiles_);
  strStrFiles_ = duplicate(src->strStrFiles_);
  nodesFiles_ = duplicate(src->nodesFiles_);
  gencodeFiles_ = duplicate(src->gencodeFiles_);
  perDbSrcRules_ = duplicate(src->perDbSrcRules_);
  prefixRemoves_ = src->prefixRemoves_;
  suffixRemoves_ = src->suffixRemoves_;
  srcDatabaseRule_.copyFrom(&src->srcDatabaseRule_);
  doThisRuleFirst_.copyFrom(&src->doThisRuleFirst_);
  accFromSpeciesLine_.copyFrom(&src->accFromSpeciesLine_);
  defaultRule_.copyFrom(&src->defaultRule_);
  strStrRule_.copyFrom(&src->strStrRule_);
  quickRefSearch_ = src->quickRefSearch_;
  mitochondrialTranslation_ = src->mitochondrialTranslation_;
  dbLevelTaxId_ = src->dbLevelTaxId_;
}

// Brings the object to the state of a section not yet read. The values set here are also what a
// key without a line stands for, so a setter that deletes a line must leave its member at the same
// value, for example -1 for no taxonomy id.
void pv_taxonomyrules::defaultValues() {
  pv_customproperty::defaultValues();
  // The lines kept here must not be able to close the section, and a tab is a delimiter behind
  // which the reader finds a value.
  refuseEndLines();
  setDefaultDelimiter("\t");
  sectionAvailable_ = false;
  enabled_ = false;
  identifier_.clear();
  errorLevel_ = 1;
  fromRefFile_ = false;
  concatRefFileLines_ = true;
  descriptionLineSep_ = 0;
  noBreakDescLineIf_.clear();
  speciesFiles_.clear();
  strStrFiles_.clear();
  nodesFiles_.clear();
  gencodeFiles_.clear();
  perDbSrcRules_.clear();
  prefixRemoves_.clear();
  suffixRemoves_.clear();
  srcDatabaseRule_.defaultValues();
  doThisRuleFirst_.defaultValues();
  accFromSpeciesLine_.defaultValues();
  defaultRule_.defaultValues();
  strStrRule_.defaultValues();
  quickRefSearch_.clear();
  mitochondrialTranslation_ = false;
  dbLevelTaxId_ = -1;
}

// Adds to what the object already holds: lists grow and single values are replaced, so a fresh
// reading needs defaultValues first. The section counts as available as soon as this is called,
// even when it has no lines.
void pv_taxonomyrules::readSection(pv_section_source& in) {
  sectionAvailable_ = true;
  ReadState state;
  while (char* line = in.nextSectionLine()) {
    // The line is stored before trimRight shortens it in place, so the kept text is the line as it
    // came. Comments and blank lines are stored too and then skipped, and a line with an unknown
    // or faulty key is likewise kept.
    appendText(line, false);
    if (line[0] == '#' || isBlankLine(line)) continue;
    trimRight(line);
    readLine(line, in, state);
  }
  // Tested after the last line because the two sides may come in either order: a DefaultRule line
  // followed by TaxID is reported just like the reverse. The values read from both stay in their
  // members.
  if (state.hasTaxId && !state.firstConflict.empty())
    in.errs().setError(1552, in.fileName().c_str(), state.firstConflict.c_str());
}

// Each reader returns true when the line begins with one of its keys, even if the value was
// faulty, so a faulty line is not tried under later keys. The last result is not needed: a line
// that no reader takes has no effect on the typed values.
void pv_taxonomyrules::readLine(const char* line, pv_section_source& in, ReadState& state) {
  if (readKeyedLine(line, in, state)) return;
  if (readRuleLine(line, in, state)) return;
  readListLine(line, in, state);
}

// Keys 1 to 15 of the reading order: single values, quoted rules and file lists.
bool pv_taxonomyrules::readKeyedLine(const char* line, pv_section_source& in, ReadState& state) {
  // Reports 1551 with the whole line, so the message shows the faulty value together with its key.
  auto report = [&]() { in.errs().setError(1551, in.fileName().c_str(), line); };
  // Valid only after beginsWithNoCase has confirmed the key; on a shorter line the pointer would
  // lie beyond the end of the text.
  const auto after = [&](const char* key) { return line + std::strlen(key); };
  if (beginsWithNoCase(line, "Enabled")) {
    pv_line_scanner scanner(line);
    std::string key;
    int32_t value = 0;
    scanner.readWord(key, std::string::npos);
    // Only a readable 1 switches the section on; a missing number, 0 or 2 switches it off, even if
    // an earlier line had switched it on.
    enabled_ = scanner.readInt(value) && value == 1;
  } else if (beginsWithNoCase(line, "Identifier")) {
    identifier_ = skipSet(after("Identifier"), " \t");
  } else if (beginsWithNoCase(line, "ErrorLevel")) {
    // The member itself is handed over, so a line without a number keeps the level held so far. A
    // negative number is replaced by the default 1 and reported.
    readIntAfter(after("ErrorLevel"), errorLevel_);
    if (errorLevel_ < 0) {
      errorLevel_ = 1;
      report();
    }
  } else if (beginsWithNoCase(line, "FromRefFile")) {
    // Starting from 0 makes a key without a number mean false. Only the value 1 conflicts with a
    // database-level taxonomy id; "FromRefFile 0" may stand beside TaxID.
    int32_t value = 0;
    readIntAfter(after("FromRefFile"), value);
    fromRefFile_ = value == 1;
    if (fromRefFile_) state.conflict(line);
  } else if (beginsWithNoCase(line, "ConcatRefFileLines")) {
    // Starts from 1, unlike the other flags, so that a key without a number means true, the same
    // as the default. Any number other than 1 gives false.
    int32_t value = 1;
    readIntAfter(after("ConcatRefFileLines"), value);
    concatRefFileLines_ = value == 1;
  } else if (beginsWithNoCase(line, "DescriptionLineSep")) {
    int32_t value = 0;
    readIntAfter(after("DescriptionLineSep"), value);
    // The number is a character code of which the low eight bits are kept: 65 gives 'A', and 321
    // gives 65 as well. A negative number gives 0 and is reported.
    descriptionLineSep_ = value >= 0 ? static_cast<char>(value & 0xFF) : 0;
    if (value < 0) report();
  } else if (beginsWithNoCase(line, "GencodeFiles")) {
    readNodeItems(line, after("GencodeFiles"), gencodeFiles_, in);
  } else if (beginsWithNoCase(line, "TaxID")) {
    readIntAfter(after("TaxID"), dbLevelTaxId_);
    state.hasTaxId = true;
  } else if (beginsWithNoCase(line, "MitochondrialTranslation")) {
    int32_t value = 0;
    readIntAfter(after("MitochondrialTranslation"), value);
    mitochondrialTranslation_ = value == 1;
  } else if (beginsWithNoCase(line, "SrcDatabaseRule")) {
    state.conflict(line);
    readQuotedRule(line, srcDatabaseRule_, in);
  } else if (beginsWithNoCase(line, "DoThisRuleFirst")) {
    state.conflict(line);
    readQuotedRule(line, doThisRuleFirst_, in);
  } else if (beginsWithNoCase(line, "AccFromSpeciesLine")) {
    state.conflict(line);
    readQuotedRule(line, accFromSpeciesLine_, in);
  } else if (beginsWithNoCase(line, "SpeciesFiles")) {
    readSpeciesItems(line, after("SpeciesFiles"), true, speciesFiles_, in);
  } else if (beginsWithNoCase(line, "StrStrFiles")) {
    const char* first = skipSet(after("StrStrFiles"), kItemSeparators);
    // Records the line only up to the end of its first item, which keeps the conflict message
    // short: "StrStrFiles NCBI:a,NCBI:b" is remembered as "StrStrFiles NCBI:a".
    state.conflict(std::string(line, first + std::strcspn(first, kItemSeparators)));
    readSpeciesItems(line, after("StrStrFiles"), false, strStrFiles_, in);
  } else if (beginsWithNoCase(line, "NodesFiles")) {
    readNodeItems(line, after("NodesFiles"), nodesFiles_, in);
  } else {
    return false;
  }
  return true;
}

// Keys 16 to 18: rules with file type and chop flags.
bool pv_taxonomyrules::readRuleLine(const char* line, pv_section_source& in, ReadState& state) {
  pv_parserule_plus rule;
  if (beginsWithNoCase(line, "RULE_")) {
    const char* name = line + 5;
    // The database name runs from behind the five characters of "RULE_" to the first blank or tab,
    // so a colon belongs to it: "RULE_IPI:human" gives "IPI:human". The rule itself is read from
    // behind that name.
    const std::size_t nameLength = std::strcspn(name, " \t");
    // Returns true although the rule failed, because the line did belong to this key; the rule is
    // then not added. Rules are added in line order, and a second one for the same database does
    // not replace the first.
    if (!rule.readRule(line, name + nameLength, &in.errs(), in.fileName())) return true;
    rule.setNameOfDB(std::string(name, nameLength).c_str());
    perDbSrcRules_.push_back(std::make_unique<pv_parserule_plus>(rule));
  } else if (beginsWithNoCase(line, "DefaultRule")) {
    state.conflict(line);
    // The line is read into a local rule first, so a line that cannot be read leaves the earlier
    // default rule untouched.
    if (rule.readRule(line, line + std::strlen("DefaultRule"), &in.errs(), in.fileName())) defaultRule_.copyFrom(&rule);
  } else if (beginsWithNoCase(line, "StrStrRule")) {
    state.conflict(line);
    if (rule.readRule(line, line + std::strlen("StrStrRule"), &in.errs(), in.fileName())) strStrRule_.copyFrom(&rule);
  } else {
    return false;
  }
  return true;
}

// Keys 19 to 22: description-line entries, prefixes, suffixes and the quick reference search.
bool pv_taxonomyrules::readListLine(const char* line, pv_section_source& in, ReadState& state) {
  // One row describes a list key: where its items go, how many the list may hold, the error for
  // more, and the text put around each item. The blank around a prefix or suffix makes it a
  // separate word: "sp" becomes "SP " as a prefix and " SP" as a suffix.
  struct ListKey {
    const char* key;
    std::vector<std::string>* list;
    int maximum;
    int code;
    const char* before;
    const char* behind;
  };
  const ListKey lists[] = {
      {"NoBreakDescLineIf", &noBreakDescLineIf_, maxNoBreakDescLineIf, 1555, "", ""},
      {"PrefixRemoves", &prefixRemoves_, maxPrefixRemoves, 1553, "", " "},
      {"SuffixRemoves", &suffixRemoves_, maxSuffixRemoves, 1554, " ", ""},
  };
  for (const ListKey& list : lists) {
    if (!beginsWithNoCase(line, list.key)) continue;
    state.conflict(line);
    for (const std::string& item : itemsOf(afterOneMore(line + std::strlen(list.key)))) {
      // The maximum counts the items of all lines of the key together. The first item too many
      // reports the error once for this line and drops the rest of the line; items taken before it
      // stay.
      if (static_cast<int>(list.list->size()) >= list.maximum) {
        in.errs().setError(list.code, in.fileName().c_str(), list.maximum);
        break;
      }
      list.list->push_back(list.before + upper(item) + list.behind);
    }
    return true;
  }
  if (!beginsWithNoCase(line, "QuickRefSearch")) return false;
  state.conflict(line);
  const char* value = skipSet(line + std::strlen("QuickRefSearch"), " \t");
  // The opening quote is optional. The value ends at the next quote, so "QuickRefSearch "ab" cd"
  // gives ab, and a value cannot contain a quote itself.
  if (*value == '"') ++value;
  quickRefSearch_.assign(value, std::strcspn(value, "\"\r\n"));
  return true;
}

// Cuts the text after the key into items and takes the format from the prefix of each, ignoring
// case: "ncbi:tax.txt" gives the NCBI format and the name "tax.txt". The first item with no
// accepted prefix reports the line and ends it, while files taken before that item stay in the
// list.
void pv_taxonomyrules::readSpeciesItems(const char* line, const char* after, bool allowGi2TaxId,
                                        std::vector<std::unique_ptr<pv_taxspeciesfiles>>& list, pv_section_source& in) {
  struct Prefix {
    const char* text;
    TAX_SPECIES_FORMAT format;
  };
  const Prefix prefixes[] = {{"NCBI:", TAX_SPECIES_NCBI},
                             {"GI2TAXID:", TAX_SPECIES_GI2TAXID},
                             {"SWISSPROT:", TAX_SPECIES_SWISSPROT},
                             {"PDB:", TAX_SPECIES_PDB}};
  for (const std::string& item : itemsOf(after)) {
    const Prefix* found = nullptr;
    for (const Prefix& prefix : prefixes) {
      // GI2TAXID is a format for SpeciesFiles only. For StrStrFiles the prefix is passed over, so
      // such an item counts as unknown; this is also why appendStrFile refuses a file of that
      // format.
      if (prefix.format == TAX_SPECIES_GI2TAXID && !allowGi2TaxId) continue;
      if (beginsWithNoCase(item.c_str(), prefix.text)) {
        found = &prefix;
        break;
      }
    }
    if (found == nullptr) {
      in.errs().setError(1551, in.fileName().c_str(), line);
      return;
    }
    auto file = std::make_unique<pv_taxspeciesfiles>();
    file->setFormat(found->format);
    file->setFileName(item.c_str() + std::strlen(found->text));
    list.push_back(std::move(file));
  }
}

// Serves both NodesFiles and GencodeFiles, where "NCBI:" is the only prefix accepted. As with
// species files, the first faulty item ends the line and the earlier ones stay.
void pv_taxonomyrules::readNodeItems(const char* line, const char* after,
                                     std::vector<std::unique_ptr<pv_taxnodesfiles>>& list, pv_section_source& in) {
  for (const std::string& item : itemsOf(after)) {
    if (!beginsWithNoCase(item.c_str(), "NCBI:")) {
      in.errs().setError(1551, in.fileName().c_str(), line);
      return;
    }
    auto file = std::make_unique<pv_taxnodesfiles>();
    // Skips the five characters of "NCBI:"; the rest of the item is the file name.
    file->setFileName(item.c_str() + 5);
    list.push_back(std::move(file));
  }
}

// A line without a readable quoted expression leaves the earlier rule in place. Otherwise the text
// is set before it is compiled, and a problem in the expression goes to the error list of the
// source while the text stays held.
void pv_taxonomyrules::readQuotedRule(const char* line, pv_parserule& rule, pv_section_source& in) {
  std::string expression;
  if (!pv_section_source::getStringExcludingQuotes(line, expression, &in.errs(), in.fileName())) return;
  rule.setRuleStr(expression.c_str());
  rule.compileAccessionRegex(&in.errs());
}

// The setters change the lines the reader takes for their key (any line that begins with the
// key, see kKeysInReadingOrder), not only lines of the key's exact name. The reader finds a
// value after blanks and tabs, so a line that had a colon before its value is given the default
// delimiter.
void pv_taxonomyrules::setLineValue(int index, const std::string& value) {
  // A delimiter of blanks and tabs only is left alone, so the user's alignment survives a change
  // of value. Any other character in it leads to the default delimiter, because the reader would
  // otherwise meet that character where it expects the value.
  if (getDelimiterByNumber(index).find_first_not_of(" \t") != std::string::npos)
    setDelimiterByNumber(index, getDefaultDelimiter().c_str());
  setPropValStringByNumber(index, value.c_str());
}

// A key of one value: the reader takes its last line.
void pv_taxonomyrules::setKeyLine(const char* key, const std::string& value) {
  // Searches from the end because a later line overrides an earlier one; changing the first of two
  // lines would have no effect at the next read. Only when no line belongs to the key is a new one
  // appended.
  for (int i = getNumberOfProperties() - 1; i >= 0; --i) {
    if (!takenAsKey(getPropertyName(i), key)) continue;
    setLineValue(i, value);
    return;
  }
  appendProperty(key, value.c_str(), getDefaultDelimiter().c_str(), false);
}

// A list key: the reader adds up all its lines, so the whole list goes into the first of them
// and the others go.
void pv_taxonomyrules::setListLine(const char* key, const std::string& value) {
  int kept = -1;
  for (int i = getNumberOfProperties() - 1; i >= 0; --i) {
    if (!takenAsKey(getPropertyName(i), key)) continue;
    if (kept >= 0) delPropByNumber(kept);
    kept = i;
  }
  if (kept < 0) {
    appendProperty(key, value.c_str(), getDefaultDelimiter().c_str(), false);
    return;
  }
  setLineValue(kept, value);
}

void pv_taxonomyrules::deleteKeyLines(const char* key) {
  // Runs backwards so that a deletion moves only lines that were already visited; a forward loop
  // would skip the line after each deleted one.
  for (int i = getNumberOfProperties() - 1; i >= 0; --i) {
    if (takenAsKey(getPropertyName(i), key)) delPropByNumber(i);
  }
}

bool pv_taxonomyrules::isSectionAvailable() const { return sectionAvailable_; }
void pv_taxonomyrules::setSectionAvailable(bool available) { sectionAvailable_ = available; }

bool pv_taxonomyrules::isEnabled() const { return enabled_; }
void pv_taxonomyrules::setEnabled(bool value) {
  // Member and line change together so that the value held and the text of the section agree. No
  // read back is needed, because the reader takes both "1" and "0" as they are written.
  enabled_ = value;
  setKeyLine("Enabled", value ? "1" : "0");
}

std::string pv_taxonomyrules::getIdentifier() const { return identifier_; }
bool pv_taxonomyrules::setIdentifier(const char* value) {
  return setTextKey(&pv_taxonomyrules::identifier_, "Identifier", value, false);
}

// A text key: an empty text deletes its line, any other is written (in double quotes when
// `quoted`) and held only when a read gives it back.
bool pv_taxonomyrules::setTextKey(std::string pv_taxonomyrules::*member, const char* key, const char* value,
                                  bool quoted) {
  // Null counts as the empty text. With its line deleted, a read gives the empty default, so
  // clearing passes the same comparison as any other value.
  const std::string text = value == nullptr ? "" : value;
  return pv_section_read_back::changeLines(
      *this,
      [&](pv_taxonomyrules& t) {
        t.*member = text;
        if (text.empty()) {
          t.deleteKeyLines(key);
        } else {
          t.setKeyLine(key, quoted ? "\"" + text + "\"" : text);
        }
        return true;
      },
      [&](const pv_taxonomyrules& read, pv_taxonomyrules&) { return read.*member == text; });
}

int pv_taxonomyrules::getErrorLevel() const { return errorLevel_; }
bool pv_taxonomyrules::setErrorLevel(int value) {
  return pv_section_read_back::changeLines(
      *this,
      [value](pv_taxonomyrules& t) {
        // A negative level is written like any other, but a read turns it into 1: for -2 the
        // comparison is 1 against -2, and the change is refused.
        t.errorLevel_ = value;
        t.setKeyLine("ErrorLevel", std::to_string(value));
        return true;
      },
      [value](const pv_taxonomyrules& read, pv_taxonomyrules&) { return read.errorLevel_ == value; });
}

bool pv_taxonomyrules::isFromRefFile() const { return fromRefFile_; }
void pv_taxonomyrules::setFromRefFile(bool value) {
  fromRefFile_ = value;
  setKeyLine("FromRefFile", value ? "1" : "0");
}

bool pv_taxonomyrules::isConcatRefFileLines() const { return concatRefFileLines_; }
void pv_taxonomyrules::setConcatRefFileLines(bool value) {
  concatRefFileLines_ = value;
  setKeyLine("ConcatRefFileLines", value ? "1" : "0");
}

char pv_taxonomyrules::getDescriptionLineSep() const { return descriptionLineSep_; }
void pv_taxonomyrules::setDescriptionLineSep(char value) {
  descriptionLineSep_ = value;
  // The cast to unsigned char keeps the number between 0 and 255. Where char is signed, a
  // separator with the code 200 would otherwise be written as -56, which the reader reports and
  // replaces with 0.
  setKeyLine("DescriptionLineSep", std::to_string(static_cast<unsigned char>(value)));
}

bool pv_taxonomyrules::isMitochondrialTranslation() const { return mitochondrialTranslation_; }
void pv_taxonomyrules::setMitochondrialTranslation(bool value) {
  mitochondrialTranslation_ = value;
  setKeyLine("MitochondrialTranslation", value ? "1" : "0");
}

const pv_parserule* pv_taxonomyrules::getSrcDatabaseRule() const { return &srcDatabaseRule_; }
bool pv_taxonomyrules::setSrcDatabaseRule(const pv_parserule* rule) {
  return setQuotedRule(&pv_taxonomyrules::srcDatabaseRule_, "SrcDatabaseRule", rule);
}

const pv_parserule* pv_taxonomyrules::getDoThisRuleFirst() const { return &doThisRuleFirst_; }
bool pv_taxonomyrules::setDoThisRuleFirst(const pv_parserule* rule) {
  return setQuotedRule(&pv_taxonomyrules::doThisRuleFirst_, "DoThisRuleFirst", rule);
}

const pv_parserule* pv_taxonomyrules::getAccFromSpeciesLine() const { return &accFromSpeciesLine_; }
bool pv_taxonomyrules::setAccFromSpeciesLine(const pv_parserule* rule) {
  return setQuotedRule(&pv_taxonomyrules::accFromSpeciesLine_, "AccFromSpeciesLine", rule);
}

// The expression between the first and the last double quote of the line is what a read takes.
bool pv_taxonomyrules::setQuotedRule(pv_parserule pv_taxonomyrules::*member, const char* key, const pv_parserule* rule) {
  if (rule == nullptr) return false;
  return pv_section_read_back::changeLines(
      *this,
      [&](pv_taxonomyrules& t) {
        (t.*member).copyFrom(rule);
        t.writeQuotedRule(key, t.*member);
        return true;
      },
      [&](const pv_taxonomyrules& read, pv_taxonomyrules&) {
        // Only the text of the expression is compared, since that is all the line holds. An empty
        // expression deletes the key's lines, and a read then gives the empty rule of the
        // defaults.
        return (read.*member).getRuleStr() == rule->getRuleStr();
      });
}

const pv_parserule_plus* pv_taxonomyrules::getDefaultRule() const { return &defaultRule_; }
bool pv_taxonomyrules::setDefaultRule(const pv_parserule_plus* rule) {
  return setRulePlus(&pv_taxonomyrules::defaultRule_, "DefaultRule", rule);
}

const pv_parserule_plus* pv_taxonomyrules::getStrRule() const { return &strStrRule_; }
bool pv_taxonomyrules::setStrRule(const pv_parserule_plus* rule) {
  return setRulePlus(&pv_taxonomyrules::strStrRule_, "StrStrRule", rule);
}

namespace {

// What a rule line states: the file type, the chop flags and the expression.
bool sameRuleLine(const pv_parserule_plus& a, const pv_parserule_plus& b) {
  // The database name is left out on purpose, because DefaultRule and StrStrRule lines do not
  // carry one; the caller for RULE_ lines compares it separately.
  return a.getFileTypeToSearch() == b.getFileTypeToSearch() && a.getChopSource() == b.getChopSource() &&
         a.getRule()->getRuleStr() == b.getRule()->getRuleStr();
}

}  // namespace

// Held as a read of its line gives it back (the database name is no part of the line).
bool pv_taxonomyrules::setRulePlus(pv_parserule_plus pv_taxonomyrules::*member, const char* key,
                                   const pv_parserule_plus* rule) {
  if (rule == nullptr) return false;
  return pv_section_read_back::changeLines(
      *this,
      [&](pv_taxonomyrules& t) {
        (t.*member).copyFrom(rule);
        t.writeRulePlus(key, t.*member);
        return true;
      },
      [&](const pv_taxonomyrules& read, pv_taxonomyrules& t) {
        // After the comparison the rule from the read replaces the caller's copy, so what is held
        // does not depend on anything in the rule that its line cannot state.
        if (!sameRuleLine(read.*member, *rule)) return false;
        (t.*member).copyFrom(&(read.*member));
        return true;
      });
}

void pv_taxonomyrules::writeQuotedRule(const char* key, const pv_parserule& rule) {
  const std::string expression = rule.getRuleStr();
  if (expression.empty()) {
    deleteKeyLines(key);
    return;
  }
  setKeyLine(key, "\"" + expression + "\"");
}

void pv_taxonomyrules::writeRulePlus(const char* key, const pv_parserule_plus& rule) {
  // An empty value means the rule has nothing to write, and its lines are deleted. In setRulePlus
  // the read then gives the default rule, so the change passes only if the given rule has the same
  // file type and chop flags as that default.
  const std::string value = rule.getStringValue();
  if (value.empty()) {
    deleteKeyLines(key);
    return;
  }
  setKeyLine(key, value);
}

std::string pv_taxonomyrules::getQuickRefSearch() const { return quickRefSearch_; }
bool pv_taxonomyrules::setQuickRefSearch(const char* value) {
  return setTextKey(&pv_taxonomyrules::quickRefSearch_, "QuickRefSearch", value, true);
}

int pv_taxonomyrules::getDBLevelTaxId() const { return dbLevelTaxId_; }
void pv_taxonomyrules::setDBLevelTaxId(int value) {
  // A negative value leaves no line: the section then holds none (-1), as a read gives it back.
  dbLevelTaxId_ = value >= 0 ? value : -1;
  if (value >= 0) {
    setKeyLine("TaxID", std::to_string(value));
  } else {
    deleteKeyLines("TaxID");
  }
}
// Answers from the stored lines and not from dbLevelTaxId_.
bool pv_taxonomyrules::isDBLevelTaxId() const { return findProperty("TaxID", 0) >= 0; }
void pv_taxonomyrules::clearDBLevelTaxId() {
  deleteKeyLines("TaxID");
  dbLevelTaxId_ = -1;
}

int pv_taxonomyrules::getNumberOfSpeciesFiles() const { return static_cast<int>(speciesFiles_.size()); }
// The index is not checked and must lie in 0 .. count - 1; this holds for the other getters by
// index too. The object returned belongs to this rule set and is gone after the list is cleared or
// this object is copied into.
const pv_taxspeciesfiles* pv_taxonomyrules::getSpeciesFile(int index) const {
  return speciesFiles_[static_cast<std::size_t>(index)].get();
}
bool pv_taxonomyrules::appendSpeciesFile(const pv_taxspeciesfiles* file) {
  return appendFile(&pv_taxonomyrules::speciesFiles_, "SpeciesFiles", file);
}
void pv_taxonomyrules::clearSpeciesFiles() {
  // List and lines are emptied together; if the lines stayed, the next read would bring the files
  // back.
  speciesFiles_.clear();
  deleteKeyLines("SpeciesFiles");
}

int pv_taxonomyrules::getNumberOfStrFiles() const { return static_cast<int>(strStrFiles_.size()); }
const pv_taxspeciesfiles* pv_taxonomyrules::getStrFile(int index) const {
  return strStrFiles_[static_cast<std::size_t>(index)].get();
}
bool pv_taxonomyrules::appendStrFile(const pv_taxspeciesfiles* file) {
  return appendFile(&pv_taxonomyrules::strStrFiles_, "StrStrFiles", file);
}
void pv_taxonomyrules::clearStrFiles() {
  strStrFiles_.clear();
  deleteKeyLines("StrStrFiles");
}

int pv_taxonomyrules::getNumberOfNodesFiles() const { return static_cast<int>(nodesFiles_.size()); }
const pv_taxnodesfiles* pv_taxonomyrules::getNodesFile(int index) const {
  return nodesFiles_[static_cast<std::size_t>(index)].get();
}
bool pv_taxonomyrules::appendNodesFile(const pv_taxnodesfiles* file) {
  return appendFile(&pv_taxonomyrules::nodesFiles_, "NodesFiles", file);
}
void pv_taxonomyrules::clearNodesFiles() {
  nodesFiles_.clear();
  deleteKeyLines("NodesFiles");
}

int pv_taxonomyrules::getNumberOfGencodeFiles() const { return static_cast<int>(gencodeFiles_.size()); }
const pv_taxnodesfiles* pv_taxonomyrules::getGencodeFile(int index) const {
  return gencodeFiles_[static_cast<std::size_t>(index)].get();
}
bool pv_taxonomyrules::appendGencodeFile(const pv_taxnodesfiles* file) {
  return appendFile(&pv_taxonomyrules::gencodeFiles_, "GencodeFiles", file);
}
void pv_taxonomyrules::clearGencodeFiles() {
  gencodeFiles_.clear();
  deleteKeyLines("GencodeFiles");
}

namespace {

template <typename File>
bool sameFiles(const std::vector<std::unique_ptr<File>>& a, const std::vector<std::unique_ptr<File>>& b) {
  // The sizes are compared first, which also keeps the index within both lists. The order counts,
  // since a read returns the files in the order in which they were written.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i]->getFormat() != b[i]->getFormat() || a[i]->getFileName() != b[i]->getFileName()) return false;
  }
  return true;
}

}  // namespace

// A file is taken when a read of the list's line gives every file back: one item with the
// prefix of its format and no blank, tab or comma in its name.
template <typename File>
bool pv_taxonomyrules::appendFile(std::vector<std::unique_ptr<File>> pv_taxonomyrules::*member, const char* key,
                                  const File* file) {
  // A file named "a,b" shows how the check works: written as "NCBI:a,b" it is cut into "NCBI:a"
  // and "b", the second item has no prefix, and the one file read is named "a" instead of "a,b".
  // The lists differ, so the file is refused.
  if (file == nullptr) return false;
  return pv_section_read_back::changeLines(
      *this,
      [&](pv_taxonomyrules& t) {
        (t.*member).push_back(std::make_unique<File>(*file));
        t.writeFileList(key, t.*member);
        return true;
      },
      [&](const pv_taxonomyrules& read, pv_taxonomyrules& t) { return sameFiles(read.*member, t.*member); });
}

void pv_taxonomyrules::writeFileList(const char* key, const std::vector<std::unique_ptr<pv_taxspeciesfiles>>& list) {
  std::vector<std::string> values;
  for (const auto& file : list) values.push_back(file->getStringValue());
  std::string joined;
  // Commas go only between items, so two files give one value such as "NCBI:a,NCBI:b". The whole
  // list is written anew, and setListLine gathers lists that were spread over several lines into
  // one.
  for (std::size_t i = 0; i < values.size(); ++i) joined += (i > 0 ? "," : "") + values[i];
  setListLine(key, joined);
}

void pv_taxonomyrules::writeFileList(const char* key, const std::vector<std::unique_ptr<pv_taxnodesfiles>>& list) {
  std::string joined;
  for (std::size_t i = 0; i < list.size(); ++i) joined += (i > 0 ? "," : "") + list[i]->getStringValue();
  setListLine(key, joined);
}

int pv_taxonomyrules::getNumberOfPerDbSrcRules() const { return static_cast<int>(perDbSrcRules_.size()); }
const pv_parserule_plus* pv_taxonomyrules::getPerDbSrcRule(int index) const {
  return perDbSrcRules_[static_cast<std::size_t>(index)].get();
}
// The reader takes every RULE_ line as a rule of its own: a rule is taken when a read gives it
// back (a database name of one word, a rule with a file type and an expression). A RULE_ line
// reads the same whatever lines stand around it, so it is read back alone, in a section of its
// own: an append costs its line, not the section it joins.
bool pv_taxonomyrules::appendPerDbSrcRule(const pv_parserule_plus* rule) {
  if (rule == nullptr) return false;
  const std::string value = rule->getStringValue();
  // A rule with no text would give a line the reader cannot take as a rule, so it is refused
  // before anything is built.
  if (value.empty()) return false;
  // The line as a read splits it: a database name may hold a colon ("RULE_IPI:human").
  const std::string line = "RULE_" + rule->getNameOfDB() + getDefaultDelimiter() + value;
  pv_taxonomyrules alone;
  const bool readsBack = pv_section_read_back::changeLines(
      alone,
      [&](pv_taxonomyrules& t) {
        // The scratch object gets the rule and its line, just as this object will, so that the
        // comparison can set the held rule against the one read.
        t.perDbSrcRules_.push_back(std::make_unique<pv_parserule_plus>(*rule));
        return t.appendWholeLine(line);
      },
      [](const pv_taxonomyrules& read, pv_taxonomyrules& t) {
        // Exactly one rule on each side is required before front() is used; a line the reader
        // rejects leaves its list empty. A name with a blank, such as "A B", fails in the
        // comparison below, because the reader ends the name at "A".
        if (read.perDbSrcRules_.size() != 1 || t.perDbSrcRules_.size() != 1) return false;
        const pv_parserule_plus& a = *read.perDbSrcRules_.front();
        const pv_parserule_plus& b = *t.perDbSrcRules_.front();
        return sameRuleLine(a, b) && a.getNameOfDB() == b.getNameOfDB();
      });
  // The line goes into this object only after the trial has passed, and the rule is added only
  // after the line was accepted, so a refusal at either step leaves the rules and the lines in
  // agreement.
  if (!readsBack || !appendWholeLine(line)) return false;
  perDbSrcRules_.push_back(std::make_unique<pv_parserule_plus>(*rule));
  return true;
}
void pv_taxonomyrules::clearPerDbSrcRules() {
  perDbSrcRules_.clear();
  // "RULE_" matches by its beginning, so the lines of every database go, whatever name follows.
  deleteKeyLines("RULE_");
}

int pv_taxonomyrules::getNumberOfNoBreakDescLineIf() const { return static_cast<int>(noBreakDescLineIf_.size()); }
std::string pv_taxonomyrules::getNoBreakDescLineIf(int index) const {
  return noBreakDescLineIf_[static_cast<std::size_t>(index)];
}
bool pv_taxonomyrules::appendNoBreakDescLineIf(const char* text) {
  return appendEntry(&pv_taxonomyrules::noBreakDescLineIf_, text, [](pv_taxonomyrules& t) {
    // All old lines go first and the list is written anew, because the reader adds up the lines of
    // this key and would otherwise return the old entries twice.
    t.deleteKeyLines("NoBreakDescLineIf");
    constexpr std::size_t perLine = 5;
    const std::vector<std::string>& entries = t.noBreakDescLineIf_;
    // Writes at most five entries to a line: seven entries give one line of five and one of two.
    // The inner loop ends at the end of the list, so the last line may be shorter.
    for (std::size_t first = 0; first < entries.size(); first += perLine) {
      std::string joined;
      for (std::size_t i = first; i < entries.size() && i < first + perLine; ++i)
        joined += (i > first ? "," : "") + entries[i];
      t.appendProperty("NoBreakDescLineIf", joined.c_str(), "\t", false);
    }
  });
}

// An entry of a list the reader cuts into items: taken when a read gives one more entry back,
// and held as the read gives it (the reader's upper case, and the blank it adds to a prefix or
// a suffix); a text of no item or of more than one is refused.
template <typename Write>
bool pv_taxonomyrules::appendEntry(std::vector<std::string> pv_taxonomyrules::*member, const char* text, Write write) {
  const std::string entry = text == nullptr ? "" : text;
  return pv_section_read_back::changeLines(
      *this,
      [&](pv_taxonomyrules& t) {
        (t.*member).push_back(entry);
        write(t);
        return true;
      },
      [&](const pv_taxonomyrules& read, pv_taxonomyrules& t) {
        const std::vector<std::string>& held = t.*member;
        const std::vector<std::string>& given = read.*member;
        // The earlier entries must come back unchanged, while the last may differ because the
        // reader alters it. Holding "TR " and adding "sp" writes "TR sp" and reads {"TR ", "SP "}:
        // the sizes match, "TR " is equal, and the read list is taken. The held list contains at
        // least the new entry, so equal sizes also ensure that given.end() - 1 is valid.
        if (given.size() != held.size() || !std::equal(given.begin(), given.end() - 1, held.begin())) return false;
        t.*member = given;
        return true;
      });
}
void pv_taxonomyrules::clearNoBreakDescLineIf() {
  noBreakDescLineIf_.clear();
  deleteKeyLines("NoBreakDescLineIf");
}

int pv_taxonomyrules::getNumberOfPrefixRemoves() const { return static_cast<int>(prefixRemoves_.size()); }
std::string pv_taxonomyrules::getPrefixRemove(int index) const {
  return prefixRemoves_[static_cast<std::size_t>(index)];
}
bool pv_taxonomyrules::appendPrefixRemove(const char* text) {
  return appendEntry(&pv_taxonomyrules::prefixRemoves_, text,
                     [](pv_taxonomyrules& t) { t.writeJoined("PrefixRemoves", t.prefixRemoves_); });
}
void pv_taxonomyrules::clearPrefixRemoves() {
  prefixRemoves_.clear();
  deleteKeyLines("PrefixRemoves");
}

int pv_taxonomyrules::getNumberOfSuffixRemoves() const { return static_cast<int>(suffixRemoves_.size()); }
std::string pv_taxonomyrules::getSuffixRemove(int index) const {
  return suffixRemoves_[static_cast<std::size_t>(index)];
}
bool pv_taxonomyrules::appendSuffixRemove(const char* text) {
  return appendEntry(&pv_taxonomyrules::suffixRemoves_, text,
                     [](pv_taxonomyrules& t) { t.writeJoined("SuffixRemoves", t.suffixRemoves_); });
}
void pv_taxonomyrules::clearSuffixRemoves() {
  suffixRemoves_.clear();
  deleteKeyLines("SuffixRemoves");
}

// Each entry as its item, without the blank a read adds to it.
void pv_taxonomyrules::writeJoined(const char* key, const std::vector<std::string>& entries) {
  std::string joined;
  for (const std::string& entry : entries) {
    // Strips the blank the reader put on, so "SP " is written as "SP" and " X" as "X"; the next
    // read adds it again. An entry of blanks only is left out, so the read returns one entry fewer
    // and appendEntry refuses it.
    const std::size_t first = entry.find_first_not_of(' ');
    const std::size_t last = entry.find_last_not_of(' ');
    if (first == std::string::npos) continue;
    // A blank separates the entries, and it is also why a text of two words is refused: "a b"
    // would come back as two entries instead of one.
    joined += (joined.empty() ? "" : " ") + entry.substr(first, last - first + 1);
  }
  setListLine(key, joined);
}

}  // namespace halvorn
