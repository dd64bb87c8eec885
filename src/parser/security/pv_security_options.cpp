/*
 * Holds the security options in memory and keeps them in step with one XML file that other objects
 * may rewrite meanwhile. A setter stores its value in values_, marks it in changed_ and, except
 * for the log file name, saves at once. saveToFile reads the file again, lays the marked values
 * over it with mergeInto, writes the result and adopts it. asRead_ remembers what the file held at
 * the last read or write, which is how a change made elsewhere is noticed.
 */
#include "security/pv_security_options.h"

#include "config/pv_fileutilities.h"
#include "security/pv_login_name.h"
#include "security/pv_security_file.h"
#include "security/pv_security_lock.h"
#include "xml/pv_xml_dom_helper.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

namespace {

constexpr int kLoadFailed = 4108;
constexpr int kSaveFailed = 4121;
constexpr int kLogFileRefused = 273;
constexpr int32_t kShortestTimeout = 60;
constexpr int32_t kLongestTimeout = 31449600;

std::string boolText(bool value) { return value ? "true" : "false"; }

// True, with the refusal recorded (PV_ERR_STORE_TEXT, the option and the reason), when the
// options file would not give `text` back as given: the setter then changes nothing.
bool refusesText(pv_errs& errs, const char* option, const std::string& text) {
  // A null refusal means that the text is acceptable. Setters ask this before they touch a member,
  // so a refused text leaves no mark in changed_.
  const char* refusal = storedTextRefusal(text);
  if (refusal == nullptr) return false;
  errs.setError(PV_ERR_STORE_TEXT, option, refusal);
  return true;
}

}  // namespace

// A file that exists but does not parse is reported through errs_ alone: the object is still
// built, with the defaults in both values_ and asRead_.
pv_security_options::pv_security_options() { loadFromFile(); }

// The copy takes over changed_ and asRead_ too, so a log file name still waiting in the source is
// also written by the copy's next save.
pv_security_options::pv_security_options(const pv_security_options& other) = default;

pv_security_options& pv_security_options::operator=(const pv_security_options& other) = default;

pv_security_options::~pv_security_options() = default;

void pv_security_options::setSecurityEnabled(bool enabled) {
  values_.securityEnabled = enabled;
  // The mark must be set before the save: mergeInto passes over unmarked values, so the save would
  // write the file's old flag and then copy it back into values_.
  changed_ |= kSecurityEnabled;
  saveToFile();
}

void pv_security_options::setSessionTimeout(int32_t seconds) {
  // Both limits are accepted: 60 is stored, 59 is ignored. An ignored value records no error and
  // starts no save.
  if (seconds < kShortestTimeout || seconds > kLongestTimeout) return;
  values_.sessionTimeout = seconds;
  changed_ |= kSessionTimeout;
  saveToFile();
}

void pv_security_options::setDefaultPasswordExpiryTime(int32_t days) {
  values_.defaultPasswordExpiryTime = days;
  changed_ |= kDefaultPasswordExpiryTime;
  saveToFile();
}

void pv_security_options::setMinimumPasswordLength(uint32_t length) {
  values_.minimumPasswordLength = length;
  changed_ |= kMinimumPasswordLength;
  saveToFile();
}

void pv_security_options::setUseSessionCookies(bool use) {
  values_.useSessionCookies = use;
  changed_ |= kUseSessionCookies;
  saveToFile();
}

void pv_security_options::setVerifySessionIPAddress(bool verify) {
  values_.verifySessionIPAddress = verify;
  changed_ |= kVerifySessionIPAddress;
  saveToFile();
}

void pv_security_options::setLoggingLevel(pv_errs::msg_sev level) {
  if (level < pv_errs::sev_error || level > pv_errs::sev_debug3) return;
  values_.loggingLevel = level;
  changed_ |= kLoggingLevel;
  saveToFile();
}

void pv_security_options::setLogFileName(std::string name) {
  if (refusesText(errs_, "log file name option", name)) return;
  if (!pv_security_file::isLogFileName(name)) {
    errs_.setError(kLogFileRefused, name.c_str(), pv_security_file::kLogsFolder);
    return;
  }
  values_.logFileName = std::move(name);
  // The mark waits until another setter saves. If mergeInto refuses that save, the waiting name is
  // dropped with the other marked values.
  changed_ |= kLogFileName;
}

void pv_security_options::setFennaryAppServerURL(std::string url) {
  if (refusesText(errs_, "Fennary application server URL option", url)) return;
  values_.fennaryAppServerURL = std::move(url);
  changed_ |= kFennaryAppServerURL;
  saveToFile();
}

void pv_security_options::setFennaryDatabaseName(std::string name) {
  if (refusesText(errs_, "Fennary database name option", name)) return;
  values_.fennaryDatabaseName = std::move(name);
  changed_ |= kFennaryDatabaseName;
  saveToFile();
}

void pv_security_options::setFennaryOracleServerName(std::string name) {
  if (refusesText(errs_, "Fennary Oracle server name option", name)) return;
  values_.fennaryOracleServerName = std::move(name);
  changed_ |= kFennaryOracleServerName;
  saveToFile();
}

bool pv_security_options::loadFromFile() {
  if (!pv_fileutilities::doesFileExist(fileName_.c_str())) return true;
  pv_xml_dom_helper helper(&errs_);
  // The helper reports into errs_, so kLoadFailed comes after whatever it recorded. A failed parse
  // leaves values_, asRead_ and changed_ untouched.
  if (!helper.parseFile(fileName_.c_str(), pv_security_file::kSchemaLocation)) {
    errs_.setError(kLoadFailed);
    return false;
  }
  readOptions(helper, values_);
  // The baseline for mergeInto. Taken later, after a setter, it would no longer show what the file
  // held.
  asRead_ = values_;
  changed_ = 0;
  return true;
}

// Fills whichever set the caller passes: values_ on loading, a fresh option_values during a save,
// which can so look at the file without disturbing this object's values.
void pv_security_options::readOptions(pv_xml_dom_helper& helper, option_values& into) {
  const pv_xml_element root = helper.getRootElement();
  if (!helper.hasChildElement(root, "mss:options", 0)) return;
  const pv_xml_element options = helper.getChildElement(root, "mss:options", 0);
  // Each value is taken when its element is there; a missing one keeps its default.
  auto text = [&](const char* name, std::string& value) {
    if (!helper.hasChildElement(options, name, 0)) return false;
    value = helper.getText(helper.getChildElement(options, name, 0));
    return true;
  };
  auto number = [](const std::string& value) {
    int32_t n = 0;
    return pv_xml_text::scanInt(value, n) ? n : 0;
  };
  std::string value;
  if (text("mss:securityEnabled", value)) into.securityEnabled = pv_xml_text::isTrueText(value);
  if (text("mss:sessionTimeout", value)) into.sessionTimeout = number(value);
  if (text("mss:defaultPasswordExpiryTime", value)) into.defaultPasswordExpiryTime = number(value);
  if (text("mss:minimumPasswordLength", value)) into.minimumPasswordLength = static_cast<uint32_t>(number(value));
  if (text("mss:useSessionCookies", value)) into.useSessionCookies = pv_xml_text::isTrueText(value);
  if (text("mss:verifySessionIPAddress", value)) into.verifySessionIPAddress = pv_xml_text::isTrueText(value);
  if (text("mss:fennaryAppServerURL", value)) into.fennaryAppServerURL = value;
  if (text("mss:fennaryDatabaseName", value)) into.fennaryDatabaseName = value;
  if (text("mss:fennaryOracleServerName", value)) into.fennaryOracleServerName = value;
  if (text("mss:logLevel", value)) into.loggingLevel = static_cast<pv_errs::msg_sev>(number(value));
  if (text("mss:logFileName", value)) into.logFileName = value;
}

namespace {

// A value that a setter was given is written whatever it equals, unless the file holds a
// third value (neither the one read nor the one given).
template <class T>
bool mergeValue(bool given, T& merged, const T& read, const T& mine) {
  // An unmarked option keeps the file's value, even one that differs from asRead_, so changes made
  // elsewhere survive this save.
  if (!given) return true;
  // With 21600 read and 3600 given: a file still at 21600 takes 3600, a file already at 3600 stays
  // so, and a file now at 7200 gives false.
  if (merged != read && merged != mine) return false;
  merged = mine;
  return true;
}

}  // namespace

// The chain stops at the first conflict, with earlier options perhaps already overwritten. After
// false, `merged` may be a mixture, and the caller has to go back to a copy taken before the call.
bool pv_security_options::mergeInto(option_values& merged) const {
  const option_values& read = asRead_;
  const option_values& mine = values_;
  auto given = [this](unsigned bit) { return (changed_ & bit) != 0; };
  return mergeValue(given(kSecurityEnabled), merged.securityEnabled, read.securityEnabled, mine.securityEnabled) &&
         mergeValue(given(kSessionTimeout), merged.sessionTimeout, read.sessionTimeout, mine.sessionTimeout) &&
         mergeValue(given(kDefaultPasswordExpiryTime), merged.defaultPasswordExpiryTime,
                    read.defaultPasswordExpiryTime, mine.defaultPasswordExpiryTime) &&
         mergeValue(given(kMinimumPasswordLength), merged.minimumPasswordLength, read.minimumPasswordLength,
                    mine.minimumPasswordLength) &&
         mergeValue(given(kUseSessionCookies), merged.useSessionCookies, read.useSessionCookies,
                    mine.useSessionCookies) &&
         mergeValue(given(kVerifySessionIPAddress), merged.verifySessionIPAddress, read.verifySessionIPAddress,
                    mine.verifySessionIPAddress) &&
         mergeValue(given(kLoggingLevel), merged.loggingLevel, read.loggingLevel, mine.loggingLevel) &&
         mergeValue(given(kLogFileName), merged.logFileName, read.logFileName, mine.logFileName) &&
         mergeValue(given(kFennaryAppServerURL), merged.fennaryAppServerURL, read.fennaryAppServerURL,
                    mine.fennaryAppServerURL) &&
         mergeValue(given(kFennaryDatabaseName), merged.fennaryDatabaseName, read.fennaryDatabaseName,
                    mine.fennaryDatabaseName) &&
         mergeValue(given(kFennaryOracleServerName), merged.fennaryOracleServerName, read.fennaryOracleServerName,
                    mine.fennaryOracleServerName);
}

// Read, merge and write happen under one lock that lives until the function returns. If it ended
// after the read, another save could fit in between and its values would be overwritten unseen.
bool pv_security_options::saveToFile() {
  // The options file too may be an operator's link: the lock beside the file it reaches is taken.
  const pv_security_lock lock(pv_security_file::kLockFile,
                              {pv_security_file::kUserFile, pv_security_file::kGroupFile, fileName_},
                              pv_security_lock::EXCLUSIVE);
  // The file as it stands, read apart from this object's list: a file that exists but cannot
  // be read is not written over.
  option_values merged;
  bool readable = lock.held();
  if (!readable) lock.recordRefusal(errs_, fileName_);
  // A missing file is no failure: `merged` then holds the defaults, and the save creates the file
  // from them and the given values.
  if (readable && pv_fileutilities::doesFileExist(fileName_.c_str())) {
    pv_errs readErrors;
    pv_xml_dom_helper reader(&readErrors);
    readable = reader.parseFile(fileName_.c_str(), pv_security_file::kSchemaLocation);
    if (readable) readOptions(reader, merged);
  }
  // values_ and changed_ stay as they are here, so the given values wait for the next save to try
  // again.
  if (!readable) {
    errs_.setError(kSaveFailed);
    return false;
  }
  // Copied before the merge, because mergeInto may have altered part of `merged` by the time it
  // refuses.
  const option_values stored = merged;
  if (!mergeInto(merged)) {
    // Refused: the object takes the stored values, so that neither its getters nor its later
    // setters go on from the refused one.
    values_ = stored;
    // The baseline moves too, or the next change to the same option would be compared with the
    // outdated one and refused again. Clearing changed_ gives up the other waiting values along
    // with the one in conflict.
    asRead_ = stored;
    changed_ = 0;
    errs_.setError(kSaveFailed);
    return false;
  }
  pv_xml_dom_helper helper(&errs_);
  const pv_xml_element root = pv_security_file::createDocument(helper, "security_options");
  if (root.isNull() || !helper.isValid()) {
    errs_.setError(kSaveFailed);
    return false;
  }
  const pv_xml_element options = helper.appendChildElement(root, "mss:options");
  // readOptions finds these children by name. A new option needs a line here and there, a bit in
  // changed_value and a mergeValue call; without that call the save would replace the setter's
  // value by the file's.
  auto add = [&](const char* name, const std::string& value) {
    pv_security_file::appendTextChild(helper, options, name, value);
  };
  add("mss:securityEnabled", boolText(merged.securityEnabled));
  add("mss:sessionTimeout", pv_xml_text::formatInt(merged.sessionTimeout));
  add("mss:defaultPasswordExpiryTime", pv_xml_text::formatInt(merged.defaultPasswordExpiryTime));
  add("mss:minimumPasswordLength", pv_xml_text::formatInt(static_cast<int32_t>(merged.minimumPasswordLength)));
  add("mss:useSessionCookies", boolText(merged.useSessionCookies));
  add("mss:verifySessionIPAddress", boolText(merged.verifySessionIPAddress));
  add("mss:fennaryAppServerURL", merged.fennaryAppServerURL);
  add("mss:fennaryDatabaseName", merged.fennaryDatabaseName);
  add("mss:fennaryOracleServerName", merged.fennaryOracleServerName);
  add("mss:logLevel", pv_xml_text::formatInt(merged.loggingLevel));
  add("mss:logFileName", merged.logFileName);
  if (!helper.isValid() || !helper.saveFile(fileName_.c_str(), pv_security_file::storeFileSave(0666, lock))) {
    errs_.setError(kSaveFailed);
    return false;
  }
  // Adopting `merged` also brings in what others changed: if session cookies were switched on
  // elsewhere and this object set a timeout, getUseSessionCookies() now returns true. The marks
  // are cleared after the write has succeeded, so a failed write keeps them for the next save.
  values_ = merged;
  asRead_ = merged;
  changed_ = 0;
  return true;
}

}  // namespace halvorn
