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
class pv_security_options : public pv_errors {
 public:
  pv_security_options();
  pv_security_options(const pv_security_options& other);
  pv_security_options& operator=(const pv_security_options& other);
  ~pv_security_options() override;

  bool isSecurityEnabled() const { return securityEnabled_; }
  void setSecurityEnabled(bool enabled);
  int32_t getSessionTimeout() const { return sessionTimeout_; }
  // Takes 60 to 31449600 seconds (364 days) only.
  void setSessionTimeout(int32_t seconds);
  int32_t getDefaultPasswordExpiryTime() const { return defaultPasswordExpiryTime_; }
  void setDefaultPasswordExpiryTime(int32_t days);
  uint32_t getMinimumPasswordLength() const { return minimumPasswordLength_; }
  void setMinimumPasswordLength(uint32_t length);
  bool getUseSessionCookies() const { return useSessionCookies_; }
  void setUseSessionCookies(bool use);
  bool getVerifySessionIPAddress() const { return verifySessionIPAddress_; }
  void setVerifySessionIPAddress(bool verify);
  pv_errs::msg_sev getLoggingLevel() const { return loggingLevel_; }
  // Takes 1 to 6 only.
  void setLoggingLevel(pv_errs::msg_sev level);
  std::string getLogFileName() const { return logFileName_; }
  void setLogFileName(std::string name) { logFileName_ = std::move(name); }
  std::string getFennaryAppServerURL() const { return fennaryAppServerURL_; }
  void setFennaryAppServerURL(std::string url);
  std::string getFennaryDatabaseName() const { return fennaryDatabaseName_; }
  void setFennaryDatabaseName(std::string name);
  std::string getFennaryOracleServerName() const { return fennaryOracleServerName_; }
  void setFennaryOracleServerName(std::string name);

 protected:
  bool loadFromFile();
  bool saveToFile();

 private:
  void readOptions(pv_xml_dom_helper& helper);

  std::string fileName_ = "../config/security_options.xml";
  bool securityEnabled_ = false;
  int32_t sessionTimeout_ = 21600;
  int32_t defaultPasswordExpiryTime_ = 365;
  uint32_t minimumPasswordLength_ = 5;
  bool useSessionCookies_ = false;
  bool verifySessionIPAddress_ = false;
  pv_errs::msg_sev loggingLevel_ = pv_errs::sev_info;
  std::string logFileName_ = "../logs/security.log";
  std::string fennaryAppServerURL_ = "http://localhost:8080/fennary";
  std::string fennaryDatabaseName_ = "fennary";
  std::string fennaryOracleServerName_ = "fennary";
};

}  // namespace halvorn
