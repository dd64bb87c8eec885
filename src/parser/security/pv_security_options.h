#pragma once

#include <cstdint>
#include <string>

#include "core/pv_errors.h"

namespace halvorn {

class pv_xml_dom_helper;

// The server-wide security settings, kept in "../config/security_options.xml": read once at
// construction (a missing file leaves the defaults, without error) and written whole by each
// setter that accepts its value. setLogFileName alone changes memory only; the new name is
// written with the next save. An options file that lacks "mss:options" or some of its
// children keeps the defaults of what is missing.
//
// Several objects, in one process or in several server processes, may change options at once:
// a save takes the store's exclusive lock ("../config/security.lock"), reads the file as it
// stands and writes it with the values that this object's setters were given since it read the
// file (the file's values stay for the rest), and the result becomes this object's content. A
// value that a setter was given counts as changed whatever it equals, also the value that this
// object read: it is written, unless another object changed it to something else meanwhile;
// the save then fails with 4121, writes nothing, and this object reads the file again, so that
// its getters show the stored values and its later setters start from them.
class pv_security_options : public pv_errors {
 public:
  pv_security_options();
  pv_security_options(const pv_security_options& other);
  pv_security_options& operator=(const pv_security_options& other);
  ~pv_security_options() override;

  bool isSecurityEnabled() const { return values_.securityEnabled; }
  void setSecurityEnabled(bool enabled);
  int32_t getSessionTimeout() const { return values_.sessionTimeout; }
  // Takes 60 to 31449600 seconds (364 days) only.
  void setSessionTimeout(int32_t seconds);
  int32_t getDefaultPasswordExpiryTime() const { return values_.defaultPasswordExpiryTime; }
  void setDefaultPasswordExpiryTime(int32_t days);
  uint32_t getMinimumPasswordLength() const { return values_.minimumPasswordLength; }
  void setMinimumPasswordLength(uint32_t length);
  bool getUseSessionCookies() const { return values_.useSessionCookies; }
  void setUseSessionCookies(bool use);
  bool getVerifySessionIPAddress() const { return values_.verifySessionIPAddress; }
  void setVerifySessionIPAddress(bool verify);
  pv_errs::msg_sev getLoggingLevel() const { return values_.loggingLevel; }
  // Takes 1 to 6 only.
  void setLoggingLevel(pv_errs::msg_sev level);
  std::string getLogFileName() const { return values_.logFileName; }
  // A name outside the logs folder ("../logs") is refused with 273 and changes nothing.
  // This setter and the three text setters below refuse a text that the file would not give
  // back as given (no UTF-8, a control other than a tab or a line break) with 285 and the
  // reason, and change nothing.
  void setLogFileName(std::string name);
  std::string getFennaryAppServerURL() const { return values_.fennaryAppServerURL; }
  void setFennaryAppServerURL(std::string url);
  std::string getFennaryDatabaseName() const { return values_.fennaryDatabaseName; }
  void setFennaryDatabaseName(std::string name);
  std::string getFennaryOracleServerName() const { return values_.fennaryOracleServerName; }
  void setFennaryOracleServerName(std::string name);

 protected:
  bool loadFromFile();
  bool saveToFile();

 private:
  struct option_values {
    bool securityEnabled = false;
    int32_t sessionTimeout = 21600;
    int32_t defaultPasswordExpiryTime = 365;
    uint32_t minimumPasswordLength = 5;
    bool useSessionCookies = false;
    bool verifySessionIPAddress = false;
    pv_errs::msg_sev loggingLevel = pv_errs::sev_info;
    std::string logFileName = "../logs/security.log";
    std::string fennaryAppServerURL = "http://localhost:8080/fennary";
    std::string fennaryDatabaseName = "fennary";
    std::string fennaryOracleServerName = "fennary";
  };
  // One bit per value: the values that a setter was given since the file was last read.
  enum changed_value : unsigned {
    kSecurityEnabled = 1u << 0,
    kSessionTimeout = 1u << 1,
    kDefaultPasswordExpiryTime = 1u << 2,
    kMinimumPasswordLength = 1u << 3,
    kUseSessionCookies = 1u << 4,
    kVerifySessionIPAddress = 1u << 5,
    kLoggingLevel = 1u << 6,
    kLogFileName = 1u << 7,
    kFennaryAppServerURL = 1u << 8,
    kFennaryDatabaseName = 1u << 9,
    kFennaryOracleServerName = 1u << 10,
  };
  static void readOptions(pv_xml_dom_helper& helper, option_values& into);
  // Gives `merged` (the file as it stands) each value that a setter was given since this
  // object read the file (`changed_`); false when the file changed one of them to another value
  // than this object read and than the setter's meanwhile.
  bool mergeInto(option_values& merged) const;

  std::string fileName_ = "../config/security_options.xml";
  option_values values_;
  option_values asRead_;  // the file as this object last read or wrote it
  unsigned changed_ = 0;  // changed_value bits
};

}  // namespace halvorn
