#include "security/pv_security_options.h"

#include "config/pv_fileutilities.h"
#include "security/pv_security_file.h"
#include "xml/pv_xml_dom_helper.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

namespace {

constexpr int kLoadFailed = 4108;
constexpr int kSaveFailed = 4121;
constexpr int32_t kShortestTimeout = 60;
constexpr int32_t kLongestTimeout = 31449600;

std::string boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

pv_security_options::pv_security_options() { loadFromFile(); }

pv_security_options::pv_security_options(const pv_security_options& other) = default;

pv_security_options& pv_security_options::operator=(const pv_security_options& other) = default;

pv_security_options::~pv_security_options() = default;

void pv_security_options::setSecurityEnabled(bool enabled) {
  securityEnabled_ = enabled;
  saveToFile();
}

void pv_security_options::setSessionTimeout(int32_t seconds) {
  if (seconds < kShortestTimeout || seconds > kLongestTimeout) return;
  sessionTimeout_ = seconds;
  saveToFile();
}

void pv_security_options::setDefaultPasswordExpiryTime(int32_t days) {
  defaultPasswordExpiryTime_ = days;
  saveToFile();
}

void pv_security_options::setMinimumPasswordLength(uint32_t length) {
  minimumPasswordLength_ = length;
  saveToFile();
}

void pv_security_options::setUseSessionCookies(bool use) {
  useSessionCookies_ = use;
  saveToFile();
}

void pv_security_options::setVerifySessionIPAddress(bool verify) {
  verifySessionIPAddress_ = verify;
  saveToFile();
}

void pv_security_options::setLoggingLevel(pv_errs::msg_sev level) {
  if (level < pv_errs::sev_error || level > pv_errs::sev_debug3) return;
  loggingLevel_ = level;
  saveToFile();
}

void pv_security_options::setFennaryAppServerURL(std::string url) {
  fennaryAppServerURL_ = std::move(url);
  saveToFile();
}

void pv_security_options::setFennaryDatabaseName(std::string name) {
  fennaryDatabaseName_ = std::move(name);
  saveToFile();
}

void pv_security_options::setFennaryOracleServerName(std::string name) {
  fennaryOracleServerName_ = std::move(name);
  saveToFile();
}

bool pv_security_options::loadFromFile() {
  if (!pv_fileutilities::doesFileExist(fileName_.c_str())) return true;
  pv_xml_dom_helper helper(&errs_);
  if (!helper.parseFile(fileName_.c_str(), pv_security_file::kSchemaLocation)) {
    errs_.setError(kLoadFailed);
    return false;
  }
  readOptions(helper);
  return true;
}

void pv_security_options::readOptions(pv_xml_dom_helper& helper) {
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
  if (text("mss:securityEnabled", value)) securityEnabled_ = pv_xml_text::isTrueText(value);
  if (text("mss:sessionTimeout", value)) sessionTimeout_ = number(value);
  if (text("mss:defaultPasswordExpiryTime", value)) defaultPasswordExpiryTime_ = number(value);
  if (text("mss:minimumPasswordLength", value)) minimumPasswordLength_ = static_cast<uint32_t>(number(value));
  if (text("mss:useSessionCookies", value)) useSessionCookies_ = pv_xml_text::isTrueText(value);
  if (text("mss:verifySessionIPAddress", value)) verifySessionIPAddress_ = pv_xml_text::isTrueText(value);
  if (text("mss:fennaryAppServerURL", value)) fennaryAppServerURL_ = value;
  if (text("mss:fennaryDatabaseName", value)) fennaryDatabaseName_ = value;
  if (text("mss:fennaryOracleServerName", value)) fennaryOracleServerName_ = value;
  if (text("mss:logLevel", value)) loggingLevel_ = static_cast<pv_errs::msg_sev>(number(value));
  if (text("mss:logFileName", value)) logFileName_ = value;
}

bool pv_security_options::saveToFile() {
  pv_xml_dom_helper helper(&errs_);
  const pv_xml_element root = pv_security_file::createDocument(helper, "security_options");
  if (root.isNull() || !helper.isValid()) {
    errs_.setError(kSaveFailed);
    return false;
  }
  const pv_xml_element options = helper.appendChildElement(root, "mss:options");
  auto add = [&](const char* name, const std::string& value) {
    pv_security_file::appendTextChild(helper, options, name, value);
  };
  add("mss:securityEnabled", boolText(securityEnabled_));
  add("mss:sessionTimeout", pv_xml_text::formatInt(sessionTimeout_));
  add("mss:defaultPasswordExpiryTime", pv_xml_text::formatInt(defaultPasswordExpiryTime_));
  add("mss:minimumPasswordLength", pv_xml_text::formatInt(static_cast<int32_t>(minimumPasswordLength_)));
  add("mss:useSessionCookies", boolText(useSessionCookies_));
  add("mss:verifySessionIPAddress", boolText(verifySessionIPAddress_));
  add("mss:fennaryAppServerURL", fennaryAppServerURL_);
  add("mss:fennaryDatabaseName", fennaryDatabaseName_);
  add("mss:fennaryOracleServerName", fennaryOracleServerName_);
  add("mss:logLevel", pv_xml_text::formatInt(loggingLevel_));
  add("mss:logFileName", logFileName_);
  if (!helper.isValid() || !helper.saveFile(fileName_.c_str())) {
    errs_.setError(kSaveFailed);
    return false;
  }
  return true;
}

}  // namespace halvorn
