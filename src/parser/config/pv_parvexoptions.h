#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/pv_blastaccession.h"
#include "core/pv_customproperty.h"

namespace halvorn {

class pv_section_source;

// Columns of the review page whose widths the key ReviewColWidths sets.
enum PV_REVIEW_COL : int32_t {
  PV_REVIEW_COL_FIRST = 0,
  PV_REVIEW_COL_LAST = 14,
  PV_REVIEW_COL_COUNT = 15,
};

// The "Options" section of the main configuration file: the search server's behaviour
// switches. The property list keeps the section's lines as read (comments and blank lines
// included) and is what a save writes; beside it every key has a typed value with a getter
// and a setter. A setter stores the value and writes it, formatted, into the line of its key
// (appended at the end of the section when the section has none); it never changes the
// section-available flag. Reading keeps each line as written even when it replaces an invalid
// value, so a typed value and its saved line can differ after reading.
//
// A setter writes what the reader reads back: the line it changes is the one the reader takes
// (the last of the key's name), given a blank before its value when it had a colon there, and a
// value that the reader would replace (outside the key's range, or not a finite number) is
// refused: the setter gives false and changes nothing. SelectSwitch and MudpitSwitch, written
// by their setters, are read like any other key. A number is held as the reader takes it from
// the line written: a double with the seven decimals of the line, and CentroidWidth, Vmemory,
// FeatureTableMinScore and the PrecursorCutOut limits in the single precision in which they
// are read, so that a value read back is the value held.
//
// readSection reports invalid values to the reader's error list as 1542 (file name and whole
// line) or 1568 (empty ICAT filter) and goes on. Getters and setters report nothing.
// A key matches a line whose text begins with the key's name (letter case counts) followed by
// a blank, a tab, a colon or the end of the line.
class pv_parvexoptions : public pv_customproperty {
 public:
  pv_parvexoptions();
  pv_parvexoptions(const pv_parvexoptions& src);
  pv_parvexoptions& operator=(const pv_parvexoptions& src);
  virtual ~pv_parvexoptions();

  // The property list, the section flag and every typed value of `src`.
  void copyFrom(const pv_parvexoptions* src);
  // No lines, default delimiter " ", section not available, every key at its default.
  virtual void defaultValues();

  bool isSectionAvailable() const;
  void setSectionAvailable(bool available);

  // Marks the section available and reads its lines up to the end line (Options reader of
  // the main configuration file).
  void readSection(pv_section_source& in);

  bool isSaveLastQueryAsc() const;
  void setSaveLastQueryAsc(bool value);
  bool isSaveEveryLastQueryAsc() const;
  void setSaveEveryLastQueryAsc(bool value);
  std::string getLastQueryAscFile() const;
  bool setLastQueryAscFile(const char* value);
  std::string getErrorLogFile() const;
  bool setErrorLogFile(const char* value);
  std::string getSearchLogFile() const;
  bool setSearchLogFile(const char* value);
  std::string getMonitorLogFile() const;
  bool setMonitorLogFile(const char* value);
  std::string getInterFileBasePath() const;
  bool setInterFileBasePath(const char* value);
  std::string getInterFileRelPath() const;
  bool setInterFileRelPath(const char* value);
  std::string getParvexCmdLine() const;
  bool setParvexCmdLine(const char* value);
  std::string getTestDirectory() const;
  bool setTestDirectory(const char* value);
  std::string getParvexControlFile() const;
  bool setParvexControlFile(const char* value);
  std::string getParvexNodeCtrlFile() const;
  bool setParvexNodeCtrlFile(const char* value);
  std::string getParvexJobIdFile() const;
  bool setParvexJobIdFile(const char* value);
  std::string getGetSeqJobIdFile() const;
  bool setGetSeqJobIdFile(const char* value);
  int32_t getUniqueJobStartNumber() const;
  bool setUniqueJobStartNumber(int32_t value);
  std::string getResultsPerlScript() const;
  bool setResultsPerlScript(const char* value);
  std::string getNoResultsScript() const;
  bool setNoResultsScript(const char* value);
  std::string getResultsFullURL() const;
  bool setResultsFullURL(const char* value);
  std::string getLogoImageFile() const;
  bool setLogoImageFile(const char* value);
  int32_t getMassDecimalPlaces() const;
  void setMassDecimalPlaces(int32_t value);
  int32_t getIonsDecimalPlaces() const;
  void setIonsDecimalPlaces(int32_t value);
  int32_t getIntensitySigFigs() const;
  void setIntensitySigFigs(int32_t value);
  bool isEmailUsersEnabled() const;
  void setEmailUsersEnabled(bool value);
  bool isEmailErrorsEnabled() const;
  void setEmailErrorsEnabled(bool value);
  int32_t getMailTransport() const;
  bool setMailTransport(int32_t value);
  std::string getEmailService() const;
  bool setEmailService(const char* value);
  std::string getEmailPassword() const;
  bool setEmailPassword(const char* value);
  std::string getEmailProfile() const;
  bool setEmailProfile(const char* value);
  std::string getSendmailPath() const;
  bool setSendmailPath(const char* value);
  std::string getEmailFromUser() const;
  bool setEmailFromUser(const char* value);
  std::string getEmailFromTextName() const;
  bool setEmailFromTextName(const char* value);
  int32_t getEmailTimeOutPeriod() const;
  bool setEmailTimeOutPeriod(int32_t value);
  int32_t getMonitorEmailCheckFreq() const;
  bool setMonitorEmailCheckFreq(int32_t value);
  std::string getMailTempFile() const;
  bool setMailTempFile(const char* value);
  std::string getErrMessageEmailTo() const;
  bool setErrMessageEmailTo(const char* value);
  int32_t getMonitorTestTimeout() const;
  bool setMonitorTestTimeout(int32_t value);
  std::string getNTMonitorGroup() const;
  bool setNTMonitorGroup(const char* value);
  std::string getNTIUserGroup() const;
  bool setNTIUserGroup(const char* value);
  int32_t getUnixWebUserGroup() const;
  void setUnixWebUserGroup(int32_t value);
  bool isForkForUnixApache() const;
  void setForkForUnixApache(bool value);
  int32_t getSeparateLockMem() const;
  bool setSeparateLockMem(int32_t value);
  std::string getFormVersion() const;
  bool setFormVersion(const char* value);
  int32_t getMaxSequenceLen() const;
  bool setMaxSequenceLen(int32_t value);
  int32_t getMaxConcurrentSearches() const;
  bool setMaxConcurrentSearches(int32_t value);
  int32_t getMaxSearchesPerUser() const;
  bool setMaxSearchesPerUser(int32_t value);
  double getCentroidWidth() const;
  bool setCentroidWidth(double value);
  int32_t getMaxDescriptionLen() const;
  bool setMaxDescriptionLen(int32_t value);
  int32_t getMaxNumPeptides() const;
  bool setMaxNumPeptides(int32_t value);
  int64_t getVmemory() const;
  bool setVmemory(int64_t value);
  std::string getProxyServer() const;
  bool setProxyServer(const char* value);
  std::string getProxyUsername() const;
  bool setProxyUsername(const char* value);
  std::string getProxyPassword() const;
  bool setProxyPassword(const char* value);
  int32_t getMinPepLenInPepSummary() const;
  bool setMinPepLenInPepSummary(int32_t value);
  int32_t getMaxQueries() const;
  bool setMaxQueries(int32_t value);
  bool isRequireBoldRed() const;
  void setRequireBoldRed(bool value);
  double getSigThreshold() const;
  bool setSigThreshold(double value);
  int32_t getMaxVarMods() const;
  bool setMaxVarMods(int32_t value);
  int32_t getMaxEtVarMods() const;
  bool setMaxEtVarMods(int32_t value);
  int32_t getErrTolMaxAccessions() const;
  bool setErrTolMaxAccessions(int32_t value);
  double getIgnoreIonsScoreBelow() const;
  bool setIgnoreIonsScoreBelow(double value);
  std::string getMonitorPidFile() const;
  bool setMonitorPidFile(const char* value);
  bool isStoreModPermutations() const;
  void setStoreModPermutations(bool value);
  int32_t getProteinsInResultsFile() const;
  bool setProteinsInResultsFile(int32_t value);
  std::string getParvexMessage() const;
  bool setParvexMessage(const char* value);
  int32_t getSplitNumberOfQueries() const;
  bool setSplitNumberOfQueries(int32_t value);
  int32_t getSplitDataFileSize() const;
  bool setSplitDataFileSize(int32_t value);
  bool isMoveOldDbToOldDir() const;
  void setMoveOldDbToOldDir(bool value);
  bool isRemoveOldIndexFiles() const;
  void setRemoveOldIndexFiles(bool value);
  int32_t getFeatureTableLength() const;
  bool setFeatureTableLength(int32_t value);
  double getFeatureTableMinScore() const;
  bool setFeatureTableMinScore(double value);
  std::string getICATLight() const;
  bool setICATLight(const char* value);
  std::string getICATHeavy() const;
  bool setICATHeavy(const char* value);
  std::string getICATFilter() const;
  bool setICATFilter(const char* value);
  std::string getICATQuantitationMethod() const;
  bool setICATQuantitationMethod(const char* value);
  int32_t getMinPeakIteration() const;
  bool setMinPeakIteration(int32_t value);
  bool isEncryptURL() const;
  void setEncryptURL(bool value);
  int32_t getMudpit() const;
  void setMudpit(int32_t value);
  bool getAutoSelectCharge() const;
  void setAutoSelectCharge(bool value);
  std::string getTaxBrowserUrl() const;
  bool setTaxBrowserUrl(const std::string& value);
  int32_t getMinPepLenInSearch() const;
  void setMinPepLenInSearch(int32_t value);
  int32_t getMaxPepNumVarMods() const;
  void setMaxPepNumVarMods(int32_t value);
  bool getIteratePMFIntensities() const;
  void setIteratePMFIntensities(bool value);
  std::string getResultsFileFormatVersion() const;
  bool setResultsFileFormatVersion(const char* value);
  std::string getSortUnassigned() const;
  bool setSortUnassigned(const std::string& value);
  int32_t getSelectSwitch() const;
  void setSelectSwitch(int32_t value);
  double getMudpitSwitch() const;
  void setMudpitSwitch(double value);

  // ReportNumberChoices: -1 stands for "Auto". The index must lie in 0 .. count - 1.
  int getNumberOfReportNumberChoices() const;
  int getReportNumberChoice(int index) const;
  // Empties the list and deletes the line.
  void clearReportNumberChoices();
  // Appends and rewrites the line as all values joined by "," (-1 as "Auto").
  bool appendReportNumberChoice(int choice);

  // IgnoreDupeAccessions; an index out of range gives the empty text.
  unsigned int getNumberOfIgnoreDupeAccessions() const;
  std::string getIgnoreDupeAccession(unsigned int index) const;
  // True when an entry equals `accession` exactly (letter case counts).
  bool isInIgnoreDupeAccessionList(const std::string& accession) const;
  void clearIgnoreDupeAccessions();
  // Appends and rewrites the line as all entries joined by ",".
  bool appendIgnoreDupeAccession(const std::string& accession);

  // ReviewColWidths: 0 for a column outside 0 .. 14; the setter ignores such a column and
  // rewrites the line as the fifteen widths joined by ",".
  int getReviewColWidth(PV_REVIEW_COL column) const;
  bool setReviewColWidth(PV_REVIEW_COL column, int width);

  // GetSeqBlastAccession: owned by this object; the setter copies the values and leaves the
  // lines alone.
  const pv_blastaccession* getGetSeqBlastAccession() const;
  void setGetSeqBlastAccession(const pv_blastaccession* accession);

  // ShowSubsets: true when above 0. The line is read as a whole number, 1 switching the
  // subsets on: the double setter takes 0 and 1 only (false and nothing changed otherwise).
  double getShowSubsets() const;
  bool isShowSubsets() const;
  bool setShowSubsets(double value);
  void setShowSubsets(bool value);

  // UnixDirPerm, written in octal ("%4o": 511 is " 777"); the setter leaves the flag that
  // tells whether the file gave a permission alone.
  int getUnixDirPerm() const;
  bool isUnixDirPermDefined() const;
  bool setUnixDirPerm(int permission);

  // PrecursorCutOut: -1 and -1 when not set; either setter rewrites the line as
  // "%.2f,%.2f" of lower and upper limit. A pair that the reader would reset (the upper limit
  // below the lower one, as written) is refused: false, nothing changed. To raise both limits
  // set the upper one first.
  double getPrecursorCutOutLowerLimit() const;
  double getPrecursorCutOutUpperLimit() const;
  bool setPrecursorCutOutLowerLimit(double limit);
  bool setPrecursorCutOutUpperLimit(double limit);

 private:
  struct KeyRow;
  static const std::vector<KeyRow>& keyTable();

  void readLine(const char* line, pv_section_source& in);
  void readKey(const KeyRow& row, const char* line, pv_section_source& in);
  void readSpecialKey(const KeyRow& row, const char* line, const char* after, pv_section_source& in);
  void readReportNumberChoices(const char* line, const char* after, pv_section_source& in);
  void readReviewColWidths(const char* line, const char* after, pv_section_source& in);
  void readIgnoreDupeAccessions(const char* after);
  void readBlastAccession(const char* line, const char* after, pv_section_source& in);
  void readPrecursorCutOut(const char* line, const char* after, pv_section_source& in);
  void setDefaultsFromTable();

  void setBoolKey(bool pv_parvexoptions::*member, const char* key, bool value);
  static const KeyRow* rowOf(const char* key);
  static bool readsBack(const char* key, double value);
  static bool numberReadBack(const char* key, const std::string& text, double& value);
  void keepValueReadable(const char* key, const std::string& written = std::string());
  bool setIntKey(int32_t pv_parvexoptions::*member, const char* key, int32_t value);
  bool setInt64Key(int64_t pv_parvexoptions::*member, const char* key, int64_t value);
  bool setDoubleKey(double pv_parvexoptions::*member, const char* key, double value);
  bool setPrecursorCutOut(double lower, double upper);
  bool setStringKey(std::string pv_parvexoptions::*member, const char* key, const char* value);
  static bool textReadsBack(const char* key, const std::string& value);
  static std::string stringValue(const KeyRow& row, const char* line, const char* after);
  void writeReportNumberChoices();
  std::string reportNumberChoicesText() const;
  std::string ignoreDupeAccessionsText() const;
  void writeIgnoreDupeAccessions();
  void writeReviewColWidths();
  void writePrecursorCutOut();

  bool sectionAvailable_ = false;
  bool saveLastQueryAsc_;
  bool saveEveryLastQueryAsc_;
  std::string lastQueryAscFile_;
  std::string errorLogFile_;
  std::string searchLogFile_;
  std::string monitorLogFile_;
  std::string interFileBasePath_;
  std::string interFileRelPath_;
  std::string parvexCmdLine_;
  std::string testDirectory_;
  std::string parvexControlFile_;
  std::string parvexNodeControlFile_;
  std::string parvexJobIdFile_;
  std::string getSeqJobIdFile_;
  int32_t uniqueJobStartNumber_;
  std::string resultsPerlScript_;
  std::string noResultsScript_;
  std::string resultsFullURL_;
  std::string logoImageFile_;
  int32_t massDecimalPlaces_;
  int32_t ionsDecimalPlaces_;
  int32_t intensitySigFigs_;
  bool emailUsersEnabled_;
  bool emailErrorsEnabled_;
  int32_t mailTransport_;
  std::string emailService_;
  std::string emailPassword_;
  std::string emailProfile_;
  std::string sendmailPath_;
  std::string emailFromUser_;
  std::string emailFromTextName_;
  int32_t emailTimeOutPeriod_;
  int32_t monitorEmailCheckFreq_;
  std::string mailTempFile_;
  std::string errMessageEmailTo_;
  int32_t monitorTestTimeout_;
  std::string ntMonitorGroup_;
  std::string ntIUserGroup_;
  int32_t unixWebUserGroup_;
  bool forkForUnixApache_;
  int32_t separateLockMem_;
  std::string formVersion_;
  int32_t maxSequenceLen_;
  int32_t maxConcurrentSearches_;
  int32_t maxSearchesPerUser_;
  double centroidWidth_;
  int32_t maxDescriptionLen_;
  int32_t maxNumPeptides_;
  int64_t vmemory_;
  std::string proxyServer_;
  std::string proxyUsername_;
  std::string proxyPassword_;
  int32_t minPepLenInPepSummary_;
  int32_t maxQueries_;
  bool requireBoldRed_;
  double sigThreshold_;
  int32_t maxVarMods_;
  int32_t maxEtVarMods_;
  int32_t errTolMaxAccessions_;
  double ignoreIonsScoreBelow_;
  std::string monitorPidFile_;
  bool storeModPermutations_;
  int32_t proteinsInResultsFile_;
  std::string parvexMessage_;
  int32_t splitNumberOfQueries_;
  int32_t splitDataFileSize_;
  bool moveOldDbToOldDir_;
  bool removeOldIndexFiles_;
  int32_t featureTableLength_;
  double featureTableMinScore_;
  std::string icatLight_;
  std::string icatHeavy_;
  std::string icatFilter_;
  std::string icatQuantitationMethod_;
  int32_t minPeakIteration_;
  bool encryptURL_;
  int32_t mudpit_;
  bool autoSelectCharge_;
  std::string taxBrowserURL_;
  int32_t minPepLenInSearch_;
  int32_t maxPepNumVarMods_;
  bool iteratePMFIntensities_;
  std::string resultsFileFormatVersion_;
  std::string sortUnassigned_;
  int32_t selectSwitch_;
  double mudpitSwitch_;
  std::vector<int32_t> reportNumberChoices_;
  // Choices before this position are known to be valid (1 or more, or -1 for Auto), so the
  // check after each ReportNumberChoices line looks only at the choices after it.
  std::size_t reportNumberChoicesChecked_ = 0;
  std::vector<std::string> ignoreDupeAccessions_;
  std::vector<int32_t> reviewColWidths_;
  pv_blastaccession getSeqBlastAccession_;
  double showSubsets_ = 0.0;
  int32_t unixDirPerm_ = 0;
  bool unixDirPermDefined_ = false;
  double precursorCutOutLower_ = -1.0;
  double precursorCutOutUpper_ = -1.0;
};

}  // namespace halvorn
