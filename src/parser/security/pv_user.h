#pragma once

#include <cstdint>
#include <string>

#include "xml/pv_xml_element.h"

namespace halvorn {

class pv_xml_dom_helper;

// One user of the server security. The password itself is never kept: setting it stores a
// salted digest (pv_md5), and checking it recomputes the digest with the stored salt. The
// digest format is the user file's and is weak by today's measure (one MD5 pass); it stays
// because stored user files rely on it.
class pv_user {
 public:
  enum usertype : int32_t {
    USER_SECURITY_DISABLED = 0,  // the pseudo-user of a server without security
    USER_NORMAL = 1,             // logs in with name and password
    USER_FENNARY = 2,            // the enterprise server tests the password
    USER_COMPUTERNAME = 3,       // identified by the client computer's name
    USER_IPADDRESS = 4,          // identified by the client's address
    USER_AGENTSTRING = 5,        // identified by the browser's agent string
    USER_WEBSERVER = 6,          // identified by the web server's authentication
  };

  pv_user();
  // Stores the values, then setPassword with `password`.
  pv_user(int id, std::string name, std::string password, int64_t passwordExpiry, std::string fullName,
          std::string emailAddress, usertype userType, bool accountEnabled);
  pv_user(const pv_user& other);
  pv_user& operator=(const pv_user& other);
  virtual ~pv_user();

  int getID() const { return id_; }
  void setID(int id) { id_ = id; }
  std::string getName() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  std::string getFullName() const { return fullName_; }
  void setFullName(std::string name) { fullName_ = std::move(name); }
  // The stored digest; the setter stores its argument unchanged.
  std::string getEncryptedPassword() const { return encryptedPassword_; }
  void setEncryptedPassword(std::string digest) { encryptedPassword_ = std::move(digest); }
  // 0: never expires; 1: expired; otherwise seconds since 1970-01-01 UTC, in 64 bits so that
  // times past 2038 hold (the user file keeps the decimal number).
  int64_t getPasswordExpiry() const { return passwordExpiry_; }
  void setPasswordExpiry(int64_t expiry) { passwordExpiry_ = expiry; }
  std::string getEmailAddress() const { return emailAddress_; }
  void setEmailAddress(std::string address) { emailAddress_ = std::move(address); }
  bool isAccountEnabled() const { return accountEnabled_; }
  void setAccountEnabled(bool enabled) { accountEnabled_ = enabled; }
  usertype getUserType() const { return userType_; }
  void setUserType(usertype type) { userType_ = type; }

  // An empty password removes the password; any other stores its digest with a new salt.
  void setPassword(std::string password);
  // True when accepted; `code` 0 (accepted, or no password stored), 1 (wrong password) or 2
  // (stored digest too short).
  bool validatePassword(std::string password, int& code) const;
  bool hasPasswordExpired() const;

 private:
  int id_ = -1;
  std::string name_;
  std::string fullName_;
  std::string encryptedPassword_;
  int64_t passwordExpiry_ = 1;
  std::string emailAddress_;
  bool accountEnabled_ = false;
  usertype userType_ = USER_NORMAL;
};

// The user as the content of a "mss:user_data" element; every child is required (2055).
bool readUser(pv_xml_dom_helper& helper, pv_xml_element element, pv_user& user);
bool writeUser(pv_xml_dom_helper& helper, pv_xml_element element, const pv_user& user);

}  // namespace halvorn
