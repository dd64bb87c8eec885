/*
 * Reads a search results file into memory, finds its named sections and query sections, and
 * answers look-ups by key in them. The constructor does the reading in a fixed order: sections
 * first, then the header values taken from them, then the query sections that the header's count
 * leads to expect. Look-ups afterwards go through the stored section ranges into the one shared
 * text. Problems are collected in a list that const methods can extend too, and isValid judges the
 * file by that list. Embedded configuration sections are passed as text to readers of their own.
 */
#include "results/pv_parvexresfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "chemistry/pv_enzymefile.h"
#include "core/pv_error_table.h"
#include "results/pv_inputquery.h"
#include "core/pv_number_text.h"
#include "results/pv_searchparams.h"
#include "taxonomy/pv_taxonomyfile.h"

// The Unimod and quantitation readers join the hand-over as soon as they are part of the library.
#include "xml/pv_umod_configfile.h"
#include "xml/pv_quant_configfile.h"

namespace halvorn {
namespace {

struct section_names {
  const char* multiPart;
  const char* bracketed;
  bool required;
};

// Indexed by the section enum, so the rows must stand in the enum's order. The first name is used
// for the multi-part layout, the second for the bracketed one.
const section_names kSections[pv_parvexresfile::kNumSections] = {
    {"name=\"parameters\"", "[PARAMETERS]", true},
    {"name=\"header\"", "[HEADER]", true},
    {"name=\"masses\"", "[MASSES]", true},
    {"name=\"summary\"", "[SUMMARY]", false},
    {"name=\"mixture\"", "[MIXTURE]", false},
    {"name=\"peptides\"", "[PEPTIDES]", false},
    {"name=\"proteins\"", "[PROTEINS]", false},
    {"name=\"query1\"", "[QUERY1]", false},
    {"name=\"quantitation\"", "[QUANTITATION]", false},
    {"name=\"unimod\"", "[UNIMOD]", false},
    {"name=\"enzyme\"", "[ENZYME]", false},
    {"name=\"taxonomy\"", "[TAXONOMY]", false},
    {"name=\"decoy_summary\"", "[DECOY_SUMMARY]", false},
    {"name=\"decoy_mixture\"", "[DECOY_MIXTURE]", false},
    {"name=\"decoy_peptides\"", "[DECOY_PEPTIDES]", false},
    {"name=\"decoy_proteins\"", "[DECOY_PROTEINS]", false},
    {"name=\"et_summary\"", "[ET_SUMMARY]", false},
    {"name=\"et_peptides\"", "[ET_PEPTIDES]", false},
    {"name=\"index\"", "[INDEX]", true},
};

// Codes that make the file invalid, by code 0 to 30.
constexpr bool kMakesInvalid[31] = {false, true,  true,  true,  true,  true,  true,  true,  true,  true, true,
                                    true,  true,  true,  true,  false, true,  false, false, false, true, true,
                                    true,  true,  false, true,  false, false, false, false, true};

// A range test on the enum, so the sections from quantitation to taxonomy must stay next to each
// other. They are located but not indexed by key, since their bodies go whole to other readers.
bool isEmbedded(int s) { return s >= pv_parvexresfile::SECTION_QUANTITATION && s <= pv_parvexresfile::SECTION_TAXONOMY; }

std::string numbered(const char* format, int n) {
  char text[64];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// The keep-alive text with its one "%d" replaced by `seconds`; "%%" gives "%", and every
// other character (another conversion included) is written as it stands.
std::string keepAliveLine(const std::string& text, long seconds) {
  std::string line;
  bool numberDone = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Tested before "%d", so that "%%d" comes out as "%d" and is not taken for the place of the
    // number.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      line += '%';
      ++i;
    } else if (!numberDone && text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd') {
      line += std::to_string(seconds);
      numberDone = true;
      ++i;
    } else {
      line += text[i];
    }
  }
  return line;
}

}  // namespace

// A file that cannot be read gives an object with errors and no content rather than an exception,
// so callers have to ask isValid. created_ is the zero point for the seconds in the keep-alive
// text.
pv_parvexresfile::pv_parvexresfile(const char* fileName, int keepAliveInterval, const char* keepAliveText)
    : fileName_(fileName == nullptr ? std::string() : std::string(fileName)),
      keepAliveInterval_(keepAliveInterval) {
  if (keepAliveText != nullptr) keepAliveText_ = keepAliveText;
  created_ = std::time(nullptr);
  lastKeepAlive_ = created_;
  try {
    if (readAndIndex()) return;
  } catch (const std::bad_alloc&) {
    // Memory ran out while the file was indexed: what was read is given back first, so that
    // the error can be recorded.
    forgetContent();
    setError(1, 0);
  }
  forgetContent();
}

// Puts the object in the state of a file without sections, so that later look-ups find nothing
// instead of following ranges into text that is gone. The recorded errors and the parameters
// object stay.
void pv_parvexresfile::forgetContent() {
  text_.clear();
  numQueries_ = 0;
  numHits_ = sequences_ = sequencesAfterTax_ = execTime_ = date_ = 0;
  residues_ = 0.0;
  version_.clear();
  release_.clear();
  for (auto& range : sections_) range = pv_resfile_text::section_range();
  // Swapping with a temporary gives the memory back; clear() would keep the capacity.
  std::vector<pv_resfile_text::section_range>().swap(queries_);
  for (auto& table : matchLines_) table = pv_resfile_text::match_lines();
}

pv_parvexresfile::~pv_parvexresfile() = default;

bool pv_parvexresfile::readAndIndex() {
  // Made before the file is touched, so that params() has an object to return even when reading
  // fails. The sections are still empty at this point.
  params_.reset(new pv_searchparams(*this));
  struct stat status {};
  if (::stat(fileName_.c_str(), &status) != 0) {
    setError(2);
    return false;
  }
  const pv_resfile_text::read_failure failure = text_.read(fileName_);
  if (failure.code != 0) {
    if (failure.code == 1) {
      // The byte count goes through setError's variable arguments as an int, hence the cap.
      setError(1, static_cast<int>(failure.bytes > INT32_MAX ? INT32_MAX : failure.bytes));
    } else {
      setError(failure.code);
    }
    setError(2);
    return false;
  }
  indexSections();
  const int headerCount = getSectionValueInt(SECTION_HEADER, "queries");
  sequences_ = getSectionValueInt(SECTION_HEADER, "sequences");
  sequencesAfterTax_ = getSectionValueInt(SECTION_HEADER, "sequences_after_tax");
  residues_ = getSectionValueDouble(SECTION_HEADER, "residues");
  execTime_ = getSectionValueInt(SECTION_HEADER, "exec_time");
  date_ = getSectionValueInt(SECTION_HEADER, "date");
  version_ = getSectionValueStr(SECTION_HEADER, "version");
  release_ = getSectionValueStr(SECTION_HEADER, "release");
  numHits_ = getSectionValueInt(SECTION_SUMMARY, "num_hits");
  // A missing count stays -1 here: loops from 1 to numQueries_ then do nothing and querySection
  // refuses every number.
  numQueries_ = headerCount;
  // A missing count reads as -1; a negative count that the file states is damage.
  if (headerCount < 0 && !getSectionValueStr(SECTION_HEADER, "queries").empty()) {
    setError(28, headerCount, 0);
    numQueries_ = 0;
  }
  // Must come after numQueries_ is set, because it lowers that count when a query section is
  // missing.
  indexQueries(headerCount);
  return true;
}

// Locates each section under the name its layout uses and indexes its keys. Only the absence of a
// required section is an error; others just stay not found. The lines that index returns are
// reported by key, as error 19 for proteins and 24 elsewhere.
void pv_parvexresfile::indexSections() {
  for (int s = 0; s < kNumSections; ++s) {
    outputKeepAlive();
    const char* name = text_.isBracketed() ? kSections[s].bracketed : kSections[s].multiPart;
    pv_resfile_text::section_range& range = sections_[s];
    if (!text_.locate(name, 0, range)) {
      if (kSections[s].required) setError(13, name);
      continue;
    }
    if (isEmbedded(s)) continue;
    for (std::size_t line : text_.index(range)) {
      const std::string key = text_.keyAt(line);
      if (s == SECTION_PROTEINS) {
        setError(19, key.c_str());
      } else {
        setError(24, key.c_str(), text_.headerText(range).c_str());
      }
    }
  }
}

// Locates and indexes the query sections. The tables grow with the sections really found,
// whatever count the header states.
void pv_parvexresfile::indexQueries(int headerCount) {
  const char* format = text_.isBracketed() ? "[QUERY%d]" : "name=\"query%d\"";
  // Each search starts from the query section found last, so with the sections in number order the
  // text is not scanned from its beginning for every query.
  std::size_t from = sections_[SECTION_QUERY1].found ? sections_[SECTION_QUERY1].start : 0;
  // The header's count is not enough to reserve by: a count of 2000000000 in a text with 30 named
  // sections reserves 30 places.
  if (headerCount > 0) queries_.reserve(std::min<std::size_t>(headerCount, text_.numberOfNamedSections()));
  for (int n = 1; n <= headerCount; ++n) {
    if (n % 1000 == 0) outputKeepAlive();
    pv_resfile_text::section_range range;
    if (!text_.locate(numbered(format, n), from, range)) {
      // The first gap ends the search. With a count of 5 and no section for query 4, numQueries_
      // becomes 3 and query 5 is not looked for, so query n is always at place n - 1.
      setError(28, headerCount, n - 1);
      numQueries_ = n - 1;
      return;
    }
    from = range.start;
    for (std::size_t line : text_.index(range)) {
      setError(24, text_.keyAt(line).c_str(), text_.headerText(range).c_str());
    }
    queries_.push_back(std::move(range));
  }
}

std::string pv_parvexresfile::getFileName() const { return fileName_; }

std::string pv_parvexresfile::getPVParserVersion() const { return "2.2.3.0"; }

pv_searchparams& pv_parvexresfile::params() { return *params_; }

int pv_parvexresfile::getNumQueries() const { return numQueries_; }

bool pv_parvexresfile::doesSectionExist(section s) const {
  return s >= 0 && s < kNumSections && sections_[s].found;
}

std::string pv_parvexresfile::getSectionValueStr(section s, const char* key) const {
  std::string value;
  getSectionValueInto(s, key, value);
  return value;
}

bool pv_parvexresfile::getSectionValueInto(section s, const char* key, std::string& value) const {
  // Emptied first, so that a string the caller reuses does not keep an earlier answer when the
  // section is out of range.
  value.clear();
  return s >= 0 && s < kNumSections && text_.lookUp(sections_[s], key, value);
}

void pv_parvexresfile::getSectionValuesInto(section s, const char* key, std::string& value,
                                            const char* const* suffixes, std::string* companions,
                                            std::size_t count) const {
  if (s >= 0 && s < kNumSections) return text_.lookUpWithCompanions(sections_[s], key, value, suffixes, companions, count);
  value.clear();
  for (std::size_t n = 0; n < count; ++n) companions[n].clear();
}

void pv_parvexresfile::getMatchLineValuesInto(section s, int query, int rank, int ranks, std::string& value,
                                              const char* const* suffixes, std::string* companions,
                                              std::size_t count) const {
  const bool valid = s >= 0 && s < kNumSections;
  // The line table of a section is built on the first call for it, with that call's ranks and
  // suffixes, and is kept for later calls.
  if (valid && !matchLines_[s].built && matchLines_[s].queries == 0) {
    if (!text_.indexMatchLines(sections_[s], numQueries_, ranks, suffixes, count, matchLines_[s])) {
      matchLines_[s].queries = -1;  // not to be tried again
    }
  }
  const pv_resfile_text::match_lines* table = valid && matchLines_[s].built ? &matchLines_[s] : nullptr;
  bool same = table != nullptr && query >= 1 && query <= table->queries && rank >= 1 && rank <= table->ranks &&
              table->suffixes.size() == count;
  // The table serves only requests inside its range with the same suffixes in the same order.
  // Others are looked up by key, "q12_p3" for query 12 and rank 3.
  for (std::size_t n = 0; same && n < count; ++n) same = table->suffixes[n] == suffixes[n];
  if (same) return text_.matchLineValues(sections_[s], *table, query, rank, value, companions);
  char key[32];
  std::snprintf(key, sizeof key, "q%d_p%d", query, rank);
  getSectionValuesInto(s, key, value, suffixes, companions, count);
}

int pv_parvexresfile::getSectionValueInt(section s, const char* key) const {
  const std::string value = getSectionValueStr(s, key);
  // -1 stands for an absent or empty value; a stated -1 reads the same, and only the text tells
  // them apart.
  return value.empty() ? -1 : leadingInt(value.c_str());
}

double pv_parvexresfile::getSectionValueDouble(section s, const char* key) const {
  return checkedNumber(getSectionValueStr(s, key), "getSectionValueDouble", key);
}

double pv_parvexresfile::checkedNumber(const std::string& text, const char* function, const char* key) const {
  double value = 0.0;
  // An unreadable number and a true zero both return 0; only the recorded error 5 tells them
  // apart.
  if (leadingFiniteDouble(text.c_str(), value)) return value;
  setError(5, function, key);
  return 0.0;
}

namespace {
// The converter handed to numberedValues. It records no error; NaN marks an unreadable number,
// which a plain 0 could not do, as getNumberedSectionDoubles fills the list with 0 beforehand.
double numberOrNaN(const char* text) {
  double value = 0.0;
  return leadingFiniteDouble(text, value) ? value : std::numeric_limits<double>::quiet_NaN();
}
}  // namespace

void pv_parvexresfile::getNumberedSectionDoubles(section s, const char* prefix, std::vector<double>& values) const {
  std::fill(values.begin(), values.end(), 0.0);
  if (s < 0 || s >= kNumSections) return;
  text_.numberedValues(sections_[s], prefix, numberOrNaN, values);
}

std::vector<std::pair<int, int>> pv_parvexresfile::getNumberedPairKeys(section s, const char* first, const char* second,
                                                                      int firstLimit, int secondLimit,
                                                                      const char* const* suffixes,
                                                                      std::size_t count) const {
  std::vector<std::pair<int, int>> pairs;
  if (s < 0 || s >= kNumSections) return pairs;
  text_.numberedPairs(sections_[s], first, second, firstLimit, secondLimit, suffixes, count, pairs);
  // std::unique drops only neighbouring duplicates, so the sort has to come first. The pairs come
  // out ascending by first number, then by second.
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

namespace {
int copyValue(const std::string& value, char* buffer, int length) {
  if (buffer != nullptr && length > 0) {
    // Returns the full length whatever was copied, so a result of `length` or more means the text
    // was cut: "12345" with length 4 writes "123" and a terminator and returns 5. A null buffer
    // just asks for the length.
    const std::size_t room = static_cast<std::size_t>(length - 1);
    const std::size_t size = value.size() < room ? value.size() : room;
    std::memcpy(buffer, value.data(), size);
    buffer[size] = '\0';
  }
  return static_cast<int>(value.size());
}
}  // namespace

int pv_parvexresfile::getSectionValue(section s, const char* key, char* buffer, int length) const {
  return copyValue(getSectionValueStr(s, key), buffer, length);
}

const pv_resfile_text::section_range* pv_parvexresfile::querySection(int query) const {
  // Queries count from 1. The second bound covers a numQueries_ that is greater than the number of
  // sections indexed.
  if (query < 1 || query > numQueries_ || static_cast<std::size_t>(query) > queries_.size()) return nullptr;
  return &queries_[static_cast<std::size_t>(query - 1)];
}

std::string pv_parvexresfile::getQuerySectionValueStr(int query, const char* key) const {
  std::string value;
  if (const pv_resfile_text::section_range* range = querySection(query)) text_.lookUp(*range, key, value);
  return value;
}

int pv_parvexresfile::getQuerySectionValueInt(int query, const char* key) const {
  // Unlike getSectionValueInt this has no -1 for an absent key; the empty text goes to leadingInt
  // as it is.
  return leadingInt(getQuerySectionValueStr(query, key).c_str());
}

double pv_parvexresfile::getQuerySectionValueDouble(int query, const char* key) const {
  return checkedNumber(getQuerySectionValueStr(query, key), "getQuerySectionValueDouble", key);
}

int pv_parvexresfile::getQuerySectionValue(int query, const char* key, char* buffer, int length) const {
  return copyValue(getQuerySectionValueStr(query, key), buffer, length);
}

int pv_parvexresfile::getNumberOfSectionKeys(section s) const {
  if (s < 0 || s >= kNumSections) return 0;
  const std::size_t count = sections_[s].keys.size();
  return count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
}

// n counts from 1 and passes over lines with an empty key, which getNumberOfSectionKeys does
// count, so the last numbers up to that count may give "". Each call walks the list from its
// start.
std::string pv_parvexresfile::enumerateSectionKeys(section s, int n) const {
  if (n < 1 || s < 0 || s >= kNumSections) return std::string();
  int seen = 0;
  for (std::size_t line : sections_[s].keys) {
    const std::string key = text_.keyAt(line);
    if (key.empty()) continue;
    if (++seen == n) return key;
  }
  return std::string();
}

namespace {

// Where `separator`, after a double quote when `quoted`, first stands in `input` from `at`.
std::string::size_type findSeparator(const std::string& input, std::string::size_type at, const std::string& separator,
                                     bool quoted) {
  if (!quoted) return separator.size() == 1 ? input.find(separator[0], at) : input.find(separator, at);
  for (std::string::size_type quote = input.find('"', at); quote != std::string::npos;
       quote = input.find('"', quote + 1)) {
    // A quote without the separator behind it belongs to the field. For a quote at the very end,
    // quote + 1 equals the size, which compare still accepts.
    if (input.compare(quote + 1, separator.size(), separator) == 0) return quote;
  }
  return std::string::npos;
}

}  // namespace

// Cuts one field per call and moves `position` behind the separator. "10,ppm" from 0 gives "10"
// and position 3, then "ppm" and npos, and the third call returns false. An empty field still
// returns true, so loops must test the result and not the text. Blanks before a field are dropped,
// those after it kept.
bool pv_parvexresfile::getNextSubStr(const std::string& input, std::string::size_type& position, std::string& result,
                                     const std::string& separator, bool quoted) {
  result.clear();
  if (position == std::string::npos) return false;
  std::string::size_type at = position;
  while (at < input.size() && (input[at] == ' ' || input[at] == '\t')) ++at;
  if (quoted && at < input.size() && input[at] == '"') ++at;
  const std::string::size_type found =
      at <= input.size() ? findSeparator(input, at, separator, quoted) : std::string::npos;
  if (at < input.size()) result.assign(input, at, found == std::string::npos ? std::string::npos : found - at);
  position = found == std::string::npos ? std::string::npos : found + separator.size() + (quoted ? 1 : 0);
  return true;
}

bool pv_parvexresfile::outputKeepAlive() {
  if (keepAliveInterval_ <= 0) return false;
  const std::time_t now = std::time(nullptr);
  // The clock is compared with the last line written, so callers may call this as often as they
  // like without flooding the output.
  if (std::difftime(now, lastKeepAlive_) < keepAliveInterval_) return false;
  const std::string line = keepAliveLine(keepAliveText_, static_cast<long>(std::difftime(now, created_)));
  // Written as plain bytes, since the text may still hold percent signs that printf would take for
  // conversions. The flush sends the line out at once even when stdout is buffered.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  lastKeepAlive_ = now;
  return true;
}

int pv_parvexresfile::getJobNumber() const {
  const std::string::size_type f = fileName_.rfind('F');
  const std::string::size_type dat = fileName_.find(".dat");
  if (f == std::string::npos || dat == std::string::npos || dat <= f) return 0;
  // The digits between the last "F" and the first ".dat": in "data/F1234.dat" these stand at 5 and
  // 10, so four characters from 6 on are read, giving 1234.
  return leadingInt(fileName_.substr(f + 1, dat - f - 1).c_str());
}

std::string pv_parvexresfile::sectionText(section s) const { return text_.bodyText(sections_[s]); }

template <typename Target>
bool pv_parvexresfile::handOver(Target* target, section s) const {
  if (target == nullptr) return false;
  // Defaults are set before the section is looked at, so a target passed in is in a defined state
  // even when the file has no such section.
  target->defaultValues();
  const std::string text = sectionText(s);
  if (text.empty()) return false;
  target->read_buffer(text.c_str());
  return true;
}

// True whether or not the section was there, as the target holds its defaults then. getTaxonomy
// and getUnimod do the same; getQuantitation instead tells whether a text was handed over.
bool pv_parvexresfile::getEnzyme(pv_enzymefile* enzymes) const {
  handOver(enzymes, SECTION_ENZYME);
  return true;
}

bool pv_parvexresfile::getTaxonomy(pv_taxonomyfile* taxonomy) const {
  handOver(taxonomy, SECTION_TAXONOMY);
  return true;
}

bool pv_parvexresfile::getUnimod(pv_umod_configfile* unimod) const {
  handOver(unimod, SECTION_UNIMOD);
  return true;
}

bool pv_parvexresfile::getQuantitation(pv_quant_configfile* quantitation) const {
  return handOver(quantitation, SECTION_QUANTITATION);
}

// --- header values and file-level questions

int pv_parvexresfile::getNumSeqs() const { return sequences_; }
int pv_parvexresfile::getNumSeqsAfterTax() const { return sequencesAfterTax_; }
double pv_parvexresfile::getNumResidues() const { return residues_; }
int pv_parvexresfile::getExecTime() const { return execTime_; }
int pv_parvexresfile::getDate() const { return date_; }
std::string pv_parvexresfile::getParvexVer() const { return version_; }
std::string pv_parvexresfile::getFastaVer() const { return release_; }
std::string pv_parvexresfile::getUniqueTaskID() const { return getSectionValueStr(SECTION_HEADER, "taskid"); }
bool pv_parvexresfile::isPMF() const { return getSectionValueStr(SECTION_PARAMETERS, "SEARCH") == "PMF"; }
bool pv_parvexresfile::isMSMS() const { return getSectionValueStr(SECTION_PARAMETERS, "SEARCH") == "MIS"; }
bool pv_parvexresfile::isSQ() const { return getSectionValueStr(SECTION_PARAMETERS, "SEARCH") == "SQ"; }
bool pv_parvexresfile::isErrorTolerant() const { return getSectionValueInt(SECTION_PARAMETERS, "ERRORTOLERANT") == 1; }

bool pv_parvexresfile::queryIsMSMS(int q) const { return getQuerySectionValueInt(q, "num_vals") > 0; }

bool pv_parvexresfile::queryIsPMF(int q) const {
  if (getQuerySectionValueInt(q, "num_vals") != 0) return false;
  for (const char* key : {"seq1", "comp1", "Tag1", "Etag1"}) {
    if (!getQuerySectionValueStr(q, key).empty()) return false;
  }
  return true;
}

bool pv_parvexresfile::queryIsSQ(int q) const {
  return !getQuerySectionValueStr(q, "Seq1").empty() || !getQuerySectionValueStr(q, "Comp1").empty();
}

bool pv_parvexresfile::queryHasTag(int q) const {
  return !getQuerySectionValueStr(q, "Tag1").empty() || !getQuerySectionValueStr(q, "Etag1").empty();
}

bool pv_parvexresfile::anyQuery(cached_answer& cache, bool (pv_parvexresfile::*test)(int) const) {
  // The answer is kept for the life of the object, which holds because the queries do not change
  // after construction. The search stops at the first query that passes the test.
  if (cache.computed) return cache.answer;
  cache.computed = true;
  cache.answer = false;
  for (int q = 1; q <= numQueries_ && !cache.answer; ++q) cache.answer = (this->*test)(q);
  return cache.answer;
}

bool pv_parvexresfile::anyPMF() { return anyQuery(anyPMF_, &pv_parvexresfile::queryIsPMF); }
bool pv_parvexresfile::anyMSMS() { return anyQuery(anyMSMS_, &pv_parvexresfile::queryIsMSMS); }
bool pv_parvexresfile::anySQ() { return anyQuery(anySQ_, &pv_parvexresfile::queryIsSQ); }
bool pv_parvexresfile::anyTag() { return anyQuery(anyTag_, &pv_parvexresfile::queryHasTag); }

bool pv_parvexresfile::anyPeptideSummaryMatches(section s) const {
  if (s != SECTION_PEPTIDES && s != SECTION_DECOY_PEPTIDES && s != SECTION_ET_PEPTIDES) return false;
  if (!doesSectionExist(s)) return false;
  for (int q = 1; q <= numQueries_; ++q) {
    // Rank 1 is enough to look at, and the value "-1" stands for a query without a match.
    const std::string value = getSectionValueStr(s, numbered("q%d_p1", q).c_str());
    if (!value.empty() && value != "-1") return true;
  }
  return false;
}

int pv_parvexresfile::getNumHits(section s) const {
  if (s == SECTION_SUMMARY) return numHits_;
  // getSectionValueInt gives -1 for a missing count too, so -1 covers both that case and a section
  // of another kind.
  if (s == SECTION_DECOY_SUMMARY || s == SECTION_ET_SUMMARY) return getSectionValueInt(s, "num_hits");
  return -1;
}

bool pv_parvexresfile::queryInRange(int query, const char* function) {
  if (query >= 1 && query <= numQueries_) return true;
  setError(4, function, query, numQueries_);
  return false;
}

double pv_parvexresfile::observedNumber(int query, const char* key, const char* function) {
  if (!queryInRange(query, function)) return 0.0;
  // `key` is a format: "qexp%d" with query 7 looks up "qexp7" in the summary section. The full
  // name also goes into the error if the number cannot be read.
  const std::string name = numbered(key, query);
  return checkedNumber(getSectionValueStr(SECTION_SUMMARY, name.c_str()), function, name.c_str());
}

double pv_parvexresfile::getObservedMass(int query) { return observedNumber(query, "qexp%d", "getObservedMass"); }

double pv_parvexresfile::getObservedMrValue(int query) {
  return observedNumber(query, "qmass%d", "getObservedMrValue");
}

double pv_parvexresfile::getObservedIntensity(int query) {
  return observedNumber(query, "qintensity%d", "getObservedIntensity");
}

// Takes the second field of the "qexp" value: "500.25,2+" gives 2, "500.25,3-" gives -3 and "Mr"
// gives 0. Charges run from 1 to 8 in either sign, so -100 cannot be a real one. An absent value
// also records error 5, but a missing or unknown charge field does not.
int pv_parvexresfile::getObservedCharge(int query) {
  if (!queryInRange(query, "getObservedCharge")) return -100;
  const std::string key = numbered("qexp%d", query);
  const std::string value = getSectionValueStr(SECTION_SUMMARY, key.c_str());
  if (value.empty()) {
    setError(5, "getObservedCharge", key.c_str());
    return -100;
  }
  std::string::size_type position = 0;
  std::string field;
  getNextSubStr(value, position, field, ",", false);
  if (!getNextSubStr(value, position, field, ",", false)) return -100;
  if (field == "Mr") return 0;
  for (int charge = 1; charge <= 8; ++charge) {
    if (field == std::to_string(charge) + "+") return charge;
    if (field == std::to_string(charge) + "-") return -charge;
  }
  return -100;
}

// Puts a query together again as one line of search input, leaving out the optional parts that are
// empty. Creating the pv_inputquery does not load the ion series, as only its scalar values are
// used.
std::string pv_parvexresfile::getRepeatSearchString(int query) {
  if (!queryInRange(query, "getRepeatSearchString")) return std::string();
  const pv_inputquery input(*this, query);
  const auto summary = [&](const char* format) {
    return getSectionValueStr(SECTION_SUMMARY, numbered(format, query).c_str());
  };
  std::string text = summary("qmass%d") + " from(" + summary("qexp%d") + ") ";
  const std::string intensity = summary("qintensity%d");
  if (!intensity.empty()) text += " intensity(" + intensity + ") ";
  // The title goes in as stored, still percent-encoded; the decoded form serves only for the test.
  if (!input.getStringTitle(true).empty()) text += " title(" + input.getStringTitle(false) + ") ";
  if (!input.getPepTolString().empty()) text += " " + input.getPepTolString();
  if (!input.getIT_MODS(false).empty()) text += " it_mods(" + input.getIT_MODS(false) + ") ";
  if (!input.getINSTRUMENT(false).empty()) text += " instrument(" + input.getINSTRUMENT(false) + ") ";
  for (int n = 1; n <= 20; ++n) {
    if (!input.getSeq(n).empty()) text += " seq(" + input.getSeq(n) + ")";
    if (!input.getComp(n).empty()) text += " comp(" + input.getComp(n) + ")";
    const std::string tag = input.getTag(n);
    if (tag.empty()) continue;
    const std::string::size_type comma = tag.find(',');
    // The part up to the first comma gives the kind and is cut off: "e,650,AB,890" becomes "
    // etag(650,AB,890)".
    text += tag[0] == 'e' ? " etag(" : " tag(";
    text += (comma == std::string::npos ? tag : tag.substr(comma + 1)) + ")";
  }
  if (input.getNumVals() != 0 || !input.getCharge().empty()) text += numbered(" query(%d)", query);
  return text;
}

// --- errors

void pv_parvexresfile::setError(int code, ...) const {
  if (code < 1 || code > 30) return;
  const pv_error_row* row = pv_lookUpErrorRow(code);
  if (row == nullptr) return;
  char text[2048];
  va_list args;
  va_start(args, code);
  std::vsnprintf(text, sizeof text, row->format, args);
  va_end(args);
  const std::size_t count = errorCodes_.size();
  // Two equal codes in a row are stored; from the third on only the second entry's counter grows
  // and the new message is lost. Five times error 24 gives two entries, the second with 3 repeats,
  // which getErrorString shows as "repeated 4 times".
  if (count >= 2 && errorCodes_[count - 1] == code && errorCodes_[count - 2] == code) {
    ++errorRepeats_[count - 1];
    return;
  }
  try {
    std::string message(text);
    // Room for one entry more than this one is kept, so that running out of memory later can
    // always be recorded; the three lists grow together or not at all.
    if (count + 2 > errorCodes_.capacity() || count + 2 > errorTexts_.capacity() ||
        count + 2 > errorRepeats_.capacity()) {
      // From 8 entries on, doubling always covers count + 2, so the spare place is included.
      const std::size_t room = count < 8 ? 16 : count * 2;
      errorCodes_.reserve(room);
      errorTexts_.reserve(room);
      errorRepeats_.reserve(room);
    }
    // These cannot throw: the room is reserved and the message already built. Thus the lists keep
    // equal lengths.
    errorCodes_.push_back(code);
    errorTexts_.push_back(std::move(message));
    errorRepeats_.push_back(0);
  } catch (const std::bad_alloc&) {
    recordOutOfMemory();
  }
}

// Error 1 in place of an entry that memory did not suffice for: a repeat of a last error 1,
// or an entry without text (getErrorString gives the table's text) in the room kept for it.
void pv_parvexresfile::recordOutOfMemory() const noexcept {
  const std::size_t count = errorCodes_.size();
  if (count >= 1 && errorCodes_[count - 1] == 1) {
    ++errorRepeats_[count - 1];
    return;
  }
  // Without kept room the error is dropped, because growing a list could throw, and that would end
  // the program in a noexcept function.
  if (count >= errorCodes_.capacity() || count >= errorTexts_.capacity() || count >= errorRepeats_.capacity()) return;
  errorCodes_.push_back(1);
  errorTexts_.emplace_back();
  errorRepeats_.push_back(0);
}

int pv_parvexresfile::errorPosition(int n) const {
  const int count = static_cast<int>(errorCodes_.size());
  // -1 asks for the last error; with an empty list this gives -1 again, which callers take as
  // none.
  if (n == -1) return count - 1;
  return n >= 1 && n <= count ? n - 1 : -1;
}

int pv_parvexresfile::getNumberOfErrors() const { return static_cast<int>(errorCodes_.size()); }

int pv_parvexresfile::getErrorNumber(int n) const {
  const int at = errorPosition(n);
  return at < 0 ? 0 : errorCodes_[at];
}

int pv_parvexresfile::getLastError() const { return getErrorNumber(-1); }

// An empty text when memory does not suffice for it, rather than an exception.
std::string pv_parvexresfile::getErrorString(int n) const {
  const int at = errorPosition(n);
  if (at < 0) return std::string();
  try {
    std::string text = errorTexts_[at];
    // An entry made by recordOutOfMemory has no text, as storing one could need memory; its
    // message is formatted here, with a byte count of 0.
    if (text.empty() && errorCodes_[at] == 1) {
      char formatted[128];
      std::snprintf(formatted, sizeof formatted, pv_lookUpErrorRow(1)->format, 0);
      text = formatted;
    }
    if (errorRepeats_[at] <= 0) return text;
    return text + " (Error repeated " + std::to_string(errorRepeats_[at] + 1) + " times)";
  } catch (const std::bad_alloc&) {
    return std::string();
  }
}

std::string pv_parvexresfile::getLastErrorString() const { return getErrorString(-1); }

void pv_parvexresfile::clearAllErrors() {
  // The capacity stays, and with it the spare room for an out-of-memory entry. As isValid looks
  // only at this list, it answers true afterwards, even for a file that could not be read.
  errorCodes_.clear();
  errorTexts_.clear();
  errorRepeats_.clear();
}

// The answer can change after construction: error 5 from an unreadable number or error 4 from a
// query number out of range makes it false as well. Errors 19, 24 and 28 leave the file valid.
bool pv_parvexresfile::isValid() const {
  for (int32_t code : errorCodes_) {
    if (code >= 0 && code <= 30 && kMakesInvalid[code]) return false;
  }
  return true;
}

}  // namespace halvorn
