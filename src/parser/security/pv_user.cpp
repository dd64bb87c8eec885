/*
 * Keeps a user's password as a digest and carries the user's fields to and from XML. setPassword
 * stores the digest that validatePassword later checks. readUser fills a user through its setters,
 * one required child element at a time, and stops at the first one missing; writeUser makes the
 * same eight elements from the getters, so a field added to one function has to be added to the
 * other.
 */
#include "security/pv_user.h"

#include <cctype>
#include <charconv>
#include <system_error>

#include "security/pv_md5.h"
#include "security/pv_security_clock.h"
#include "security/pv_security_file.h"
#include "xml/pv_xml_dom_helper.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

pv_user::pv_user() = default;

pv_user::pv_user(int id, std::string name, std::string password, int64_t passwordExpiry, std::string fullName,
                 std::string emailAddress, usertype userType, bool accountEnabled)
    : id_(id),
      name_(std::move(name)),
      fullName_(std::move(fullName)),
      passwordExpiry_(passwordExpiry),
      emailAddress_(std::move(emailAddress)),
      accountEnabled_(accountEnabled),
      userType_(userType) {
  // The password arrives here in clear, so it goes through setPassword and not through the
  // initialiser list.
  setPassword(std::move(password));
}

pv_user::pv_user(const pv_user& other) = default;

pv_user& pv_user::operator=(const pv_user& other) = default;

pv_user::~pv_user() = default;

void pv_user::setPassword(std::string password) {
  encryptedPassword_ = password.empty() ? std::string() : pv_md5::makePasswordDigest("", password);
}

bool pv_user::validatePassword(std::string password, int& code) const {
  code = encryptedPassword_.empty() ? 0 : pv_md5::checkPasswordDigest(encryptedPassword_, password);
  return code == 0;
}

bool pv_user::hasPasswordExpired() const {
  if (passwordExpiry_ == 1) return true;
  // 0 has to be caught before the comparison, which would take it for a time long past. The
  // comparison is strict: an expiry of 1000 has not passed when the clock reads 1000, but has at
  // 1001.
  if (passwordExpiry_ == 0) return false;
  return passwordExpiry_ < pv_security_clock::now();
}

namespace {

// A decimal number as "%ld" reads it (leading white space, a sign, digits); 0 when there is
// none or it does not fit in 64 bits.
int64_t scanLong(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  // std::from_chars accepts a leading "-" but neither white space nor "+", so both are skipped by
  // hand.
  if (at < text.size() && text[at] == '+') ++at;
  int64_t value = 0;
  const char* begin = text.data() + at;
  const std::from_chars_result read = std::from_chars(begin, text.data() + text.size(), value);
  return read.ec == std::errc() ? value : 0;
}

}  // namespace

bool readUser(pv_xml_dom_helper& helper, pv_xml_element element, pv_user& user) {
  std::string text;
  auto child = [&](const char* name) { return pv_security_file::readChildText(helper, element, name, text); };
  // Works on `text`, which the next child() call overwrites, so it has to run before that call.
  auto number = [&text]() {
    int32_t value = 0;
    return pv_xml_text::scanInt(text, value) ? value : 0;
  };
  if (!child("mss:userName")) return false;
  user.setName(text);
  if (!child("mss:userID")) return false;
  user.setID(number());
  if (!child("mss:fullName")) return false;
  user.setFullName(text);
  if (!child("mss:encryptedPassword")) return false;
  // The element holds a digest already; setPassword would digest it a second time.
  user.setEncryptedPassword(text);
  if (!child("mss:passwordExpiry")) return false;
  // number() stops at 32 bits; an expiry such as 4102444800 (the year 2100) needs the 64-bit scan.
  user.setPasswordExpiry(scanLong(text));
  if (!child("mss:emailAddress")) return false;
  user.setEmailAddress(text);
  if (!child("mss:accountEnabled")) return false;
  user.setAccountEnabled(pv_xml_text::isTrueText(text));
  if (!child("mss:userType")) return false;
  user.setUserType(static_cast<pv_user::usertype>(number()));
  return helper.isValid();
}

bool writeUser(pv_xml_dom_helper& helper, pv_xml_element element, const pv_user& user) {
  auto add = [&](const char* name, const std::string& value) {
    pv_security_file::appendTextChild(helper, element, name, value);
  };
  add("mss:userID", pv_xml_text::formatInt(user.getID()));
  add("mss:userName", user.getName());
  add("mss:fullName", user.getFullName());
  add("mss:encryptedPassword", user.getEncryptedPassword());
  add("mss:passwordExpiry", std::to_string(user.getPasswordExpiry()));
  add("mss:emailAddress", user.getEmailAddress());
  add("mss:accountEnabled", user.isAccountEnabled() ? "true" : "false");
  add("mss:userType", pv_xml_text::formatInt(user.getUserType()));
  return helper.isValid();
}

}  // namespace halvorn
