#include "security/pv_security_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/pv_errs.h"
#include "xml/pv_xml_dom_helper.h"

namespace halvorn {
namespace pv_security_file {

const char* const kNamespace = "http://www.halvorn.org/xmlns/schema/parvex_security_1_0";
const char* const kSchemaLocation =
    "http://www.halvorn.org/xmlns/schema/parvex_security_1_0 ../config/parvex_security_1_0.xsd";

const char* const kUserFile = "../config/user.xml";
const char* const kGroupFile = "../config/group.xml";
const char* const kLockFile = "../config/security.lock";
const char* const kLogsFolder = "../logs";
const char* const kDefaultLogFile = "../logs/security.log";

namespace {

constexpr int kLogFileRefused = 273;

bool sameFolder(const std::string& one, const std::string& other) {
  struct stat first {};
  struct stat second {};
  return ::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 && S_ISDIR(first.st_mode) &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

file_access accessOf(const std::vector<std::string>& files) {
  file_access wanted;
  for (const std::string& file : files) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) continue;
    wanted.fromFile = true;
    wanted.owner = status.st_uid;
    wanted.group = status.st_gid;
    wanted.mode = status.st_mode & 0666;
    break;
  }
  return wanted;
}

file_access storeAccess() { return accessOf({kUserFile, kGroupFile}); }

void follow(int fd, const file_access& wanted) {
  struct stat status {};
  if (!wanted.fromFile || ::fstat(fd, &status) != 0) return;
  if (status.st_uid != wanted.owner || status.st_gid != wanted.group) {
    if (::fchown(fd, wanted.owner, wanted.group) != 0 && status.st_gid != wanted.group) {
      (void)::fchown(fd, static_cast<uid_t>(-1), wanted.group);
    }
  }
  if ((status.st_mode & 07777) != wanted.mode) (void)::fchmod(fd, wanted.mode);
}

pv_save_rules storeFileSave(mode_t newFileMode, bool takeStoreAccess) {
  pv_save_rules rules;
  rules.newFileMode = newFileMode;
  rules.storeFile = true;
  if (takeStoreAccess) rules.onCreate = [](int fd) { follow(fd, storeAccess()); };
  return rules;
}

bool isLogFileName(const std::string& fileName) {
  if (fileName.empty()) return true;
  const std::size_t slash = fileName.rfind('/');
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : fileName.substr(0, slash));
  if (folder == kLogsFolder) return true;
  return sameFolder(folder, kLogsFolder);
}

void logTo(pv_errs& errs, const std::string& fileName, int level) {
  const bool taken = isLogFileName(fileName);
  errs.setLoggingFile(taken ? fileName : kDefaultLogFile, static_cast<pv_errs::msg_sev>(level), kPrivateFileMode,
                      [](int fd) { follow(fd, storeAccess()); });
  if (!taken) errs.setError(kLogFileRefused, fileName.c_str(), kLogsFolder);
}

pv_xml_element createDocument(pv_xml_dom_helper& helper, const char* rootName) {
  return helper.createDocument(rootName, kNamespace, "mss", kSchemaLocation, "1", "0");
}

bool readChildText(pv_xml_dom_helper& helper, pv_xml_element element, const char* name, std::string& text) {
  const pv_xml_element found = helper.getChildElement(element, name, 0);
  if (found.isNull() || !helper.isValid()) return false;
  text = helper.getText(found);
  return true;
}

void appendTextChild(pv_xml_dom_helper& helper, pv_xml_element element, const char* name, const std::string& value) {
  helper.setText(helper.appendChildElement(element, name), value.c_str());
}

}  // namespace pv_security_file
}  // namespace halvorn
