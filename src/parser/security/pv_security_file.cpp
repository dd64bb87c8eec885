#include "security/pv_security_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "platform/file/write_open.h"
#include "security/pv_security_lock.h"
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

// Where the log `fileName` stands when it names a file in the logs folder held open as `logs`:
// its plain name there. The folder part of the name is opened once and compared with the logs
// folder on the two descriptors; the log is then written relative to `logs` by that name only,
// so a folder part that is later swapped for a link to another folder changes nothing.
bool nameInLogs(const std::string& fileName, const plat::file::Folder& logs, std::string& name) {
  std::string folder;
  plat::file::splitPath(fileName, folder, name);
  if (!plat::file::isPlainName(name) || fileName.back() == '/') return false;
  const plat::file::Folder named(folder);
  struct stat given {};
  struct stat wanted {};
  return named.status(given) && logs.status(wanted) && given.st_dev == wanted.st_dev &&
         given.st_ino == wanted.st_ino;
}

}  // namespace

file_access accessOf(const struct stat& status) {
  file_access wanted;
  wanted.fromFile = true;
  wanted.owner = status.st_uid;
  wanted.group = status.st_gid;
  wanted.mode = status.st_mode & 0666;
  return wanted;
}

file_access accessOf(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0) return accessOf(status);
  }
  return file_access();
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

pv_save_rules storeFileSave(mode_t newFileMode, const pv_security_lock& lock, bool takeStoreAccess) {
  pv_save_rules rules;
  rules.newFileMode = newFileMode;
  rules.lock = lock.lockFile();
  rules.moreLocks = lock.reachedLockFiles();
  rules.sweptByItsStore = true;
  if (takeStoreAccess) rules.onCreate = [](int fd) { follow(fd, storeAccess()); };
  return rules;
}

void keepFileErrors(pv_errs& errs, const pv_errs& saveErrors) { errs.appendErrors(saveErrors); }

bool isLogFileName(const std::string& fileName) {
  if (fileName.empty()) return true;
  std::string name;
  return nameInLogs(fileName, plat::file::Folder(kLogsFolder), name);
}

void logTo(pv_errs& errs, const std::string& fileName, int level) {
  const auto severity = static_cast<pv_errs::msg_sev>(level);
  const auto onCreate = [](int fd) { follow(fd, storeAccess()); };
  if (fileName.empty()) {
    errs.setLoggingFile(fileName, severity, kPrivateFileMode, onCreate);
    return;
  }
  // The logs folder is opened once, here, and every line of this list is written in it.
  auto logs = std::make_shared<const plat::file::Folder>(kLogsFolder);
  std::string name;
  const bool taken = nameInLogs(fileName, *logs, name);
  if (!taken) {
    std::string folder;
    plat::file::splitPath(kDefaultLogFile, folder, name);
  }
  errs.setLoggingFileIn(logs, name, taken ? fileName : kDefaultLogFile, severity, kPrivateFileMode, onCreate);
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
  helper.setExactText(helper.appendChildElement(element, name), value);
}

}  // namespace pv_security_file
}  // namespace halvorn
