/*
 * Keeps a session's parameters and permitted tasks in memory and moves them to and from one XML
 * file per session id. Typed setters and getters turn numbers and flags into text in one string
 * map; setters, clears and task changes also note what was touched since the last load or rewrite.
 * A rewrite uses those notes to lay just this object's changes over what the file holds now, so
 * that changes saved by other requests survive. Saving, rewriting and removing take the session
 * file's lock first, and both ways of writing end in the same routine, which refuses text that a
 * load could not give back.
 */
#include "security/pv_session_params.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <locale>
#include <sstream>
#include <vector>

#include "platform/file/file_save.h"
#include "platform/file/write_open.h"
#include "platform/http/url_masking.h"
#include "core/pv_errs.h"
#include "core/pv_text_utils.h"
#include "config/pv_fileutilities.h"
#include "security/pv_security_file.h"
#include "security/pv_security_lock.h"
#include "xml/pv_xml_dom_helper.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

namespace {

constexpr int kCannotSave = 4356;
constexpr int kCannotLoad = 4378;
constexpr std::size_t kLongestSessionId = 255;
// Relative to the process's working directory, so the sessions are found only while that directory
// is a sibling of the folder.
constexpr const char* kSessionsFolder = "../sessions";
// The most bytes of a session file: far more than any session holds (its parameters and the
// tasks of the store), so that a file larger than this is no session, and is refused unread.
constexpr std::size_t kMostSessionFileBytes = 4u * 1024u * 1024u;

// The reserved parameters kept as elements of their own, in the file's order.
const struct {
  const char* key;
  const char* element;
} kReserved[] = {
    {"_EmailAddress", "mss:emailAddress"}, {"_FullUserName", "mss:fullUserName"},
    {"_IPAddress", "mss:ipAddress"},       {"_LastAccessed", "mss:lastAccessed"},
    {"_SecurityEnabled", "mss:securityEnabled"}, {"_Timeout", "mss:timeout"},
    {"_UserID", "mss:userID"},             {"_UserName", "mss:userName"},
    {"_UserType", "mss:userType"},         {"_VerifyIPAddress", "mss:verifyAddress"},
};
// Present in the map after a load but dropped before writing, because the tasks have an element of
// their own.
constexpr const char* kPermittedTasksKey = "_PermittedTasks";

}  // namespace

// A name stands in at most one of the two sets, so the latest of set and clear wins. Clearing "x"
// and then setting it to "1" leaves "x" in setNames_ alone, and a rewrite stores it.
void pv_session_params::setString(const std::string& name, std::string value) {
  params_[name] = std::move(value);
  setNames_.insert(name);
  clearedNames_.erase(name);
}

// Makes the next rewrite skip the merge, since otherwise the parameters still in the file would
// come back. The tasks stay as they are.
void pv_session_params::clearAll() {
  params_.clear();
  allChanged_ = true;
}

void pv_session_params::setPermittedTasks(const pv_security_tasks& tasks) {
  tasks_ = tasks;
  tasksChanged_ = true;
}

// Called once memory and file agree, after a load or a successful rewrite. Called earlier, it
// would lose changes that still have to reach the file.
void pv_session_params::forgetChanges() {
  setNames_.clear();
  clearedNames_.clear();
  tasksChanged_ = false;
  allChanged_ = false;
}

void pv_session_params::setInt(const std::string& name, int32_t value) {
  setString(name, pv_xml_text::formatInt(value));
}

void pv_session_params::setTime(const std::string& name, int64_t seconds) { setString(name, std::to_string(seconds)); }

// The "%f" format keeps six digits after the point, so a smaller fraction such as 0.0000001 comes
// back as 0.
void pv_session_params::setDouble(const std::string& name, double value) {
  setString(name, pv_xml_text::formatDouble(value, "%f"));
}

void pv_session_params::setBool(const std::string& name, bool value) { setString(name, value ? "true" : "false"); }

bool pv_session_params::getString(const std::string& name, std::string& value) const {
  const auto found = params_.find(name);
  if (found == params_.end()) {
    value.clear();
    return false;
  }
  value = found->second;
  return true;
}

// The result tells whether the parameter exists, not whether it is a number: text that does not
// scan gives 0 and true.
bool pv_session_params::getInt(const std::string& name, int32_t& value) const {
  std::string text;
  value = 0;
  if (!getString(name, text)) return false;
  if (!pv_xml_text::scanInt(text, value)) value = 0;
  return true;
}

// Unlike getInt, text without a readable 64-bit number gives false and leaves the caller's value
// untouched; an absent parameter gives false and 0.
bool pv_session_params::getTime(const std::string& name, int64_t& value) const {
  std::string text;
  if (!getString(name, text)) {
    value = 0;
    return false;
  }
  std::istringstream in(text);
  // The classic locale keeps the digit grouping of a global locale out of the reading.
  in.imbue(std::locale::classic());
  int64_t read = 0;
  if (!(in >> read)) return false;
  value = read;
  return true;
}

bool pv_session_params::getDouble(const std::string& name, double& value) const {
  std::string text;
  value = 0.0;
  if (!getString(name, text)) return false;
  if (!pv_xml_text::scanDouble(text, value)) value = 0.0;
  return true;
}

// Only the exact text "true" counts as true. "TRUE" or "1" gives the value false, though the
// result still says that the parameter was found.
bool pv_session_params::getBool(const std::string& name, bool& value) const {
  std::string text;
  const bool found = getString(name, text);
  value = found && text == "true";
  return found;
}

// The name is noted even when this object lacks it, because the file may have gained it from
// another request and the rewrite must remove it there too.
bool pv_session_params::clear(const std::string& name) {
  setNames_.erase(name);
  clearedNames_.insert(name);
  return params_.erase(name) > 0;
}

// Keeps an id a single name inside the sessions folder: no separators, no "." or "..", no control
// bytes. 255 bytes pass, 256 do not. Names of temporary save files are refused as well, so that a
// half-written file is never opened as a session.
bool pv_session_params::isUsableSessionId(const std::string& sessionId) {
  if (sessionId.empty() || sessionId == "." || sessionId == ".." || sessionId.size() > kLongestSessionId) {
    return false;
  }
  for (const char c : sessionId) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test below 0x20; the
    // cast lets UTF-8 bytes pass.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
  }
  return !isSaveLeftover(sessionId);
}

bool pv_session_params::isSaveLeftover(const std::string& name) {
  // A temporary name may hold the name of its target: each name that ends before a dot is
  // asked about.
  for (std::size_t dot = name.find('.', 1); dot != std::string::npos; dot = name.find('.', dot + 1)) {
    if (plat::file::FileSave::isTemporaryNameOf(name, name.substr(0, dot))) return true;
  }
  return false;
}

// Takes the lock on all session files, so that a temporary file of a save still running is not
// removed. 0 means nothing removed, also when the lock was not obtained in time.
int pv_session_params::removeSaveLeftovers(int waitMilliseconds) {
  const pv_security_lock lock(pv_security_lock::all_session_files(), waitMilliseconds);
  if (!lock.held()) return 0;
  const plat::file::Folder sessions(kSessionsFolder);
  return sessions.isOpen() ? plat::file::FileSave::removeLeftovers(sessions) : 0;
}

std::string pv_session_params::filePath(const std::string& sessionId) { return kSessionsFolder + ("/" + sessionId); }

// Writes this object's whole content without merging and without asking whether the file exists,
// so it can create a session. The change notes stay as they were.
bool pv_session_params::saveToFile(pv_errs& errs, const std::string& sessionId) const {
  if (!isUsableSessionId(sessionId)) {
    errs.setError(kCannotSave, plat::http::maskSecret(sessionId).c_str());
    return false;
  }
  const pv_security_lock lock(pv_security_lock::session_file(), sessionId);
  if (!lock.held()) {
    const std::string shownId = plat::http::maskSecret(sessionId);
    lock.recordRefusal(errs, filePath(shownId));
    errs.setError(kCannotSave, shownId.c_str());
    return false;
  }
  return writeFile(errs, sessionId, lock);
}

// Works in a fixed order under one lock: the file must exist, the caller's check must pass, the
// changes are merged, the file is written. When the check says no, the result is false with no
// error recorded.
bool pv_session_params::rewriteFile(pv_errs& errs, const std::string& sessionId, const write_check& stillCurrent) {
  const std::string shownId = plat::http::maskSecret(sessionId);
  if (!isUsableSessionId(sessionId)) {
    errs.setError(kCannotSave, shownId.c_str());
    return false;
  }
  // Held until the return. removeFile takes the same lock, so a removal cannot fall between the
  // existence test and the write and be undone by it.
  const pv_security_lock lock(pv_security_lock::session_file(), sessionId);
  if (!lock.held()) {
    // The session's id is a secret: the file is named by its masked id.
    lock.recordRefusal(errs, filePath(shownId));
    errs.setError(kCannotSave, shownId.c_str());
    return false;
  }
  // A session ended meanwhile (its file removed by a logout or a refresh) is never written back.
  struct stat standing {};
  if (::lstat(filePath(sessionId).c_str(), &standing) != 0) {
    errs.setError(kCannotSave, shownId.c_str());
    return false;
  }
  if (stillCurrent && !stillCurrent()) return false;
  pv_session_params merged;
  pv_errs readErrors;  // a file that cannot be read is written over with this object's content
  // If the file holds a=5 and b=2, and this object has a=1 but only set b to 3, the result is a=5
  // and b=3. A separate error list is used because loadFromFile answers by the state of the list
  // it gets, so older errors of the caller would otherwise prevent the merge.
  if (!allChanged_ && merged.loadFromFile(readErrors, sessionId)) {
    for (const std::string& name : clearedNames_) merged.params_.erase(name);
    for (const std::string& name : setNames_) {
      const auto mine = params_.find(name);
      if (mine != params_.end()) merged.params_[name] = mine->second;
    }
    if (tasksChanged_) merged.tasks_ = tasks_;
    // This object takes over the merged state too, so its getters now show what others saved.
    params_.swap(merged.params_);
    tasks_ = merged.tasks_;
  }
  // On failure the change notes remain, and a later rewrite applies the same changes again.
  if (!writeFile(errs, sessionId, lock)) return false;
  forgetChanges();
  return true;
}

// The check runs under the lock, directly before the removal. False also covers an unusable id, a
// lock not obtained and a file that was already gone.
bool pv_session_params::removeFile(const std::string& sessionId, const write_check& stillCurrent) {
  if (!isUsableSessionId(sessionId)) return false;
  const pv_security_lock lock(pv_security_lock::session_file(), sessionId);
  return lock.held() && (!stillCurrent || stillCurrent()) && std::remove(filePath(sessionId).c_str()) == 0;
}

// Returns null for text that may be stored, else a fixed reason that the caller need not free. The
// UTF-8 test comes before the conversion, so only well-formed text is examined unit by unit.
const char* pv_session_params::textRefusal(const std::string& text) {
  const char* const control = "it holds a control character other than a tab, a line feed or a carriage return";
  if (text.find('\0') != std::string::npos) return control;
  if (!pv_xml_text::isUtf8Text(text)) return "it is no UTF-8 text, and the file would not give back its bytes";
  for (const char16_t unit : pv_xml_text::toUtf16(text)) {
    if (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') return control;
    if (unit == 0xFFFE || unit == 0xFFFF) return "it holds the noncharacter U+FFFE or U+FFFF";
  }
  return nullptr;
}

// The caller must already hold the session file's lock and passes it on to the save rules. All
// names and values are tested before the document is built, so one bad parameter leaves the
// existing file untouched.
bool pv_session_params::writeFile(pv_errs& errs, const std::string& sessionId, const pv_security_lock& lock) const {
  const std::string shownId = plat::http::maskSecret(sessionId);
  // Nothing is written that a load would give back otherwise.
  for (const auto& entry : params_) {
    const char* why = textRefusal(entry.first);
    if (why == nullptr) why = textRefusal(entry.second);
    if (why == nullptr) continue;
    errs.setError(PV_ERR_SESSION_PARAM_NOT_SAVED, escapedControls(entry.first).c_str(), why);
    errs.setError(kCannotSave, shownId.c_str());
    return false;
  }
  pv_xml_dom_helper helper(&errs);
  const pv_xml_element root = pv_security_file::createDocument(helper, "security_session");
  if (root.isNull() || !helper.isValid() || !isUsableSessionId(sessionId)) {
    errs.setError(kCannotSave, shownId.c_str());
    return false;
  }
  std::map<std::string, std::string> rest = params_;
  const pv_xml_element data = helper.appendChildElement(root, "mss:session_data");
  for (const auto& reserved : kReserved) {
    const auto found = rest.find(reserved.key);
    if (found == rest.end()) continue;
    // An empty reserved value gets no element, so the next load finds that name absent.
    if (!found->second.empty()) pv_security_file::appendTextChild(helper, data, reserved.element, found->second);
    // What remains in the copy after this loop goes out as custom parameters; without the erase a
    // reserved one would be written twice.
    rest.erase(found);
  }
  rest.erase(kPermittedTasksKey);
  const pv_xml_element custom = helper.appendChildElement(data, "mss:custom_parameters");
  for (const auto& entry : rest) {
    const pv_xml_element param = helper.appendChildElement(custom, "mss:param");
    pv_security_file::appendTextChild(helper, param, "mss:paramName", entry.first);
    pv_security_file::appendTextChild(helper, param, "mss:paramValue", entry.second);
  }
  const pv_xml_element tasks = helper.appendChildElement(data, "mss:permitted_tasks");
  pv_save_rules rules = pv_security_file::storeFileSave(pv_security_file::kPrivateFileMode, lock, true);
  rules.mostBytes = kMostSessionFileBytes;  // never a file that its reader refuses
  if (!helper.isValid() || !writeSecurityTaskList(helper, tasks, tasks_) ||
      !helper.saveFile(filePath(sessionId).c_str(), rules)) {
    errs.setError(kCannotSave, shownId.c_str());
    return false;
  }
  return helper.isValid();
}

// The old parameters are dropped first, so after a failure the map may be empty or partly filled,
// and callers must heed the result. The tasks are replaced only once their whole list has been
// read.
bool pv_session_params::loadFromFile(pv_errs& errs, const std::string& sessionId) {
  params_.clear();
  forgetChanges();
  const std::string shownId = plat::http::maskSecret(sessionId);
  pv_xml_dom_helper helper(&errs);
  if (!isUsableSessionId(sessionId) ||
      !helper.parseFile(filePath(sessionId).c_str(), pv_security_file::kSchemaLocation, kMostSessionFileBytes)) {
    errs.setError(kCannotLoad, shownId.c_str());
    return false;
  }
  const pv_xml_element data = helper.getChildElement(helper.getRootElement(), "mss:session_data", 0);
  for (const auto& reserved : kReserved) {
    if (!helper.hasChildElement(data, reserved.element, 0)) continue;
    // Stored directly rather than through setString, so that loaded values do not count as
    // changes.
    params_[reserved.key] = helper.getText(helper.getChildElement(data, reserved.element, 0));
  }
  const pv_xml_element custom = helper.getChildElement(data, "mss:custom_parameters", 0);
  const int count = helper.countChildElements(custom, "mss:param");
  for (int i = 0; i < count; ++i) {
    const pv_xml_element param = helper.getChildElement(custom, "mss:param", i);
    std::string name;
    std::string value;
    if (!pv_security_file::readChildText(helper, param, "mss:paramName", name) ||
        !pv_security_file::readChildText(helper, param, "mss:paramValue", value)) {
      return false;
    }
    params_[name] = value;
  }
  if (!helper.isValid()) return false;
  const pv_xml_element tasksElement = helper.getChildElement(data, "mss:permitted_tasks", 0);
  // A file without the tasks element is refused, not taken as a session with no tasks.
  if (tasksElement.isNull() || !helper.isValid()) return false;
  params_[kPermittedTasksKey] = "";
  pv_security_tasks tasks;
  if (!readSecurityTaskList(helper, tasksElement, tasks)) {
    errs.setError(kCannotLoad, shownId.c_str());
    return false;
  }
  tasks_ = tasks;
  forgetChanges();
  // Judges the caller's whole list, so an error recorded before this call can make the result
  // false although the file was read.
  return errs.isValid();
}

}  // namespace halvorn
