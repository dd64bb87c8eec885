#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "results/pv_resfile_text.h"

namespace halvorn {

class pv_enzymefile;
class pv_searchparams;
class pv_taxonomyfile;
class pv_umod_configfile;
class pv_quant_configfile;

// A search results file of the search server, opened once and indexed: sections of
// key=value lines (MIME parts named name="...", or bracketed "[NAME]" sections in files that
// begin with "[MS BioTools]"), one section per query ("query%d" / "[QUERY%d]") and a few
// sections that embed whole configuration files. Every key of every section and query is
// found with one ordered search, keys compared ignoring letter case; the "Ions1" peak lists
// stay on disk and are read from the file at each lookup, so the file must stay in place and
// unchanged while the object lives.
//
// A section begins at a part header (the line after a boundary line "--...", holding
// "Content-Type:" and the part's name text) and ends at the boundary line of the next part
// header; in the bracketed form it begins at a line that starts with its bracketed name and
// ends before the next line that starts with "[". Text inside values never moves a section.
//
// Nothing throws: failures go to the file's own error list (codes 1 to 30 of the table).
// Readers built on the file (search parameters, queries, summaries) keep a reference to it
// and must be destroyed first. The object is not copied.
class pv_parvexresfile {
 public:
  enum section {
    SECTION_PARAMETERS = 0,
    SECTION_HEADER = 1,
    SECTION_MASSES = 2,
    SECTION_SUMMARY = 3,
    SECTION_MIXTURE = 4,
    SECTION_PEPTIDES = 5,
    SECTION_PROTEINS = 6,
    SECTION_QUERY1 = 7,
    SECTION_QUANTITATION = 8,
    SECTION_UNIMOD = 9,
    SECTION_ENZYME = 10,
    SECTION_TAXONOMY = 11,
    SECTION_DECOY_SUMMARY = 12,
    SECTION_DECOY_MIXTURE = 13,
    SECTION_DECOY_PEPTIDES = 14,
    SECTION_DECOY_PROTEINS = 15,
    SECTION_ET_SUMMARY = 16,
    SECTION_ET_PEPTIDES = 17,
    SECTION_INDEX = 18,
  };
  static constexpr int kNumSections = 19;

  // Opens, reads and indexes the file. With an interval above 0, `keepAliveText` is written
  // to standard output at most once per interval while the file is indexed, its one "%d"
  // replaced by the seconds since construction ("%%" writes "%").
  pv_parvexresfile(const char* fileName, int keepAliveInterval, const char* keepAliveText);
  virtual ~pv_parvexresfile();
  pv_parvexresfile(const pv_parvexresfile&) = delete;
  pv_parvexresfile& operator=(const pv_parvexresfile&) = delete;

  std::string getFileName() const;
  std::string getPVParserVersion() const;
  pv_searchparams& params();

  // --- container
  int getNumQueries() const;
  bool doesSectionExist(section s) const;
  std::string getSectionValueStr(section s, const char* key) const;
  // The same into `value`, whose storage is reused; false when the value is missing or empty.
  bool getSectionValueInto(section s, const char* key, std::string& value) const;
  // The same, reading in one pass the `count` companion values of keys that are `key`
  // followed by suffixes[n] into companions[n] ("" when missing).
  void getSectionValuesInto(section s, const char* key, std::string& value, const char* const* suffixes,
                            std::string* companions, std::size_t count) const;
  // The same for the key "q<query>_p<rank>", answered from a table of the section's match
  // lines for queries 1 to getNumQueries() and ranks 1 to `ranks`, made on the first call
  // (pv_resfile_text::match_lines): a reader of every query's matches in turn reads the file in
  // order instead of searching it. Other queries, ranks or suffixes than the table's are
  // looked up.
  void getMatchLineValuesInto(section s, int query, int rank, int ranks, std::string& value,
                              const char* const* suffixes, std::string* companions, std::size_t count) const;
  // Leading decimal digits of the value; -1 when the value is empty or missing.
  int getSectionValueInt(section s, const char* key) const;
  // The leading number of the value (0 without one); a damaged number is error 5 and 0
  // (checkedNumber).
  double getSectionValueDouble(section s, const char* key) const;
  // values[n], for n from 1 to values.size() - 1, becomes what getSectionValueDouble gives for
  // the key "<prefix><n>", all read in one pass over the section; a damaged number becomes NaN
  // and is recorded by nothing, so that the caller reads that key with getSectionValueDouble.
  void getNumberedSectionDoubles(section s, const char* prefix, std::vector<double>& values) const;
  // The numbers (n1, n2) of the section's keys "<first><n1><second><n2>", alone or followed by
  // one of the `count` suffixes, with n1 from 1 to firstLimit and n2 from 1 to secondLimit,
  // sorted and each pair once: which numbered lines a section really holds, found in one pass.
  std::vector<std::pair<int, int>> getNumberedPairKeys(section s, const char* first, const char* second,
                                                       int firstLimit, int secondLimit, const char* const* suffixes,
                                                       std::size_t count) const;
  // Copies the value cut to length - 1 characters and zero-ended; gives the full length.
  int getSectionValue(section s, const char* key, char* buffer, int length) const;
  // Query 1 to getNumQueries(); "" (0 for numbers) outside or for a missing key.
  std::string getQuerySectionValueStr(int query, const char* key) const;
  int getQuerySectionValueInt(int query, const char* key) const;
  double getQuerySectionValueDouble(int query, const char* key) const;  // as getSectionValueDouble
  // The number at the start of `text` (0 when it does not begin with one), as every reader of
  // the file takes a number from a value. A number that is not finite or lies beyond the range
  // of a double ("inf", "nan", "1e999") is a damaged value, never a score or a mass: error 5
  // names `function` and `key`, and the result is 0.
  double checkedNumber(const std::string& text, const char* function, const char* key) const;
  int getQuerySectionValue(int query, const char* key, char* buffer, int length) const;
  // The number of key lines the section holds (0 for a missing section): an upper bound for
  // any count a section states about its own keys.
  int getNumberOfSectionKeys(section s) const;
  // The n-th key (from 1) of the section in key order; "" when there is none.
  std::string enumerateSectionKeys(section s, int n) const;

  // The list tokenizer every reader of the file uses: the text from `position` (blanks and
  // tabs skipped; with `quoted`, an opening double quote skipped and the separator taken as
  // a double quote followed by `separator`) up to the separator or the end of `input`.
  // `position` moves past the separator, or becomes std::string::npos when there was none;
  // false, with an empty result, once it is npos.
  static bool getNextSubStr(const std::string& input, std::string::size_type& position, std::string& result,
                            const std::string& separator, bool quoted);
  bool outputKeepAlive();
  // The decimal number between the file name's last "F" and its first ".dat"; 0 without.
  int getJobNumber() const;

  // Hand the embedded configuration sections to their readers (reset first).
  bool getEnzyme(pv_enzymefile* enzymes) const;
  bool getTaxonomy(pv_taxonomyfile* taxonomy) const;
  bool getUnimod(pv_umod_configfile* unimod) const;
  bool getQuantitation(pv_quant_configfile* quantitation) const;

  // --- header values and file-level questions
  int getNumSeqs() const;
  int getNumSeqsAfterTax() const;
  double getNumResidues() const;
  int getExecTime() const;
  int getDate() const;
  std::string getParvexVer() const;
  std::string getFastaVer() const;
  std::string getUniqueTaskID() const;
  bool isPMF() const;
  bool isMSMS() const;
  bool isSQ() const;
  bool isErrorTolerant() const;
  bool anyPMF();
  bool anyMSMS();
  bool anySQ();
  bool anyTag();
  bool anyPeptideSummaryMatches(section s) const;
  int getNumHits(section s) const;
  double getObservedMass(int query);
  double getObservedMrValue(int query);
  double getObservedIntensity(int query);
  int getObservedCharge(int query);
  std::string getRepeatSearchString(int query);

  // --- errors: codes 1 to 30, formatted from the error table with the arguments
  // Recording an error changes nothing else, so const readers record theirs. It never throws:
  // when memory does not suffice for the entry, error 1 is recorded in its place (room for
  // that is always kept), so a caller that finds memory short finds error 1 last.
  void setError(int code, ...) const;
  int getNumberOfErrors() const;
  int getErrorNumber(int n) const;
  int getLastError() const;
  std::string getErrorString(int n) const;  // "" when memory does not suffice for the text
  std::string getLastErrorString() const;
  void clearAllErrors();
  bool isValid() const;

 private:
  struct cached_answer {
    bool answer = false;
    bool computed = false;
  };

  bool readAndIndex();
  void recordOutOfMemory() const noexcept;
  // Gives back everything read, as after a failed read.
  void forgetContent();
  void indexSections();
  void indexQueries(int headerCount);
  const pv_resfile_text::section_range* querySection(int query) const;
  std::string sectionText(section s) const;
  template <typename Target>
  bool handOver(Target* target, section s) const;
  bool anyQuery(cached_answer& cache, bool (pv_parvexresfile::*test)(int) const);
  bool queryIsMSMS(int query) const;
  bool queryIsPMF(int query) const;
  bool queryIsSQ(int query) const;
  bool queryHasTag(int query) const;
  bool queryInRange(int query, const char* function);
  double observedNumber(int query, const char* key, const char* function);
  int errorPosition(int n) const;

  std::string fileName_;
  int32_t numQueries_ = 0;
  int32_t numHits_ = 0;
  int32_t sequences_ = 0;
  int32_t sequencesAfterTax_ = 0;
  double residues_ = 0.0;
  int32_t execTime_ = 0;
  int32_t date_ = 0;
  std::string version_;
  std::string release_;
  int32_t keepAliveInterval_ = 0;
  std::string keepAliveText_;
  std::time_t created_ = 0;
  std::time_t lastKeepAlive_ = 0;
  cached_answer anyMSMS_;
  cached_answer anyPMF_;
  cached_answer anySQ_;
  cached_answer anyTag_;
  mutable std::vector<int32_t> errorCodes_;
  mutable std::vector<std::string> errorTexts_;
  mutable std::vector<int32_t> errorRepeats_;
  std::unique_ptr<pv_searchparams> params_;
  pv_resfile_text text_;
  pv_resfile_text::section_range sections_[kNumSections];
  std::vector<pv_resfile_text::section_range> queries_;  // query N at index N - 1
  mutable pv_resfile_text::match_lines matchLines_[kNumSections];  // see getMatchLineValuesInto
};

}  // namespace halvorn
