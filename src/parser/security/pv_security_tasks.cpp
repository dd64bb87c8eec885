/*
 * Keeps security tasks by id and answers permission questions about them. Sets are combined by
 * adding: a task whose id is already there is merged, so that the larger maximum and the smaller
 * minimum win. Reading from XML and copying go through addTask as well, which turns away negative
 * ids. Saving picks its protection by where the file lies: the store's lock inside the store's
 * folder, a guard for that one file elsewhere.
 */
#include "security/pv_security_tasks.h"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pv_save_guard.h"
#include "platform/file/write_open.h"
#include "security/pv_security_file.h"
#include "security/pv_security_lock.h"
#include "xml/pv_xml_dom_helper.h"

namespace halvorn {

namespace {

// Whether `fileName` lies in the security store's folder (the folder of its lock file, however
// named).
bool inStoreFolder(const std::string& fileName) {
  if (fileName.empty()) return false;
  std::string folder;
  std::string name;
  plat::file::splitPath(fileName, folder, name);
  std::string storeFolder;
  std::string lockName;
  plat::file::splitPath(pv_security_file::kLockFile, storeFolder, lockName);
  struct stat named {};
  struct stat store {};
  // Folders are compared by device and inode, not by name: "../config" and "../config/../config"
  // are the same folder, and stat also follows links. If either stat fails the answer is false.
  return ::stat(folder.c_str(), &named) == 0 && ::stat(storeFolder.c_str(), &store) == 0 &&
         named.st_dev == store.st_dev && named.st_ino == store.st_ino;
}

}  // namespace

namespace {

constexpr int kLoadFailed = 4108;
constexpr int kSaveFailed = 4121;
constexpr int kTaskAllDatabases = 9;
constexpr int kTaskDatabaseList = 10;

using Type = pv_security_task::paramType;

// The first long parameter of `added` when the merge rule of its type passes it on.
bool longToPass(const pv_security_task& stored, const pv_security_task& added, int32_t& value) {
  const std::vector<int32_t> addedValues = added.getLongParams();
  if (addedValues.empty()) return false;
  value = addedValues.front();
  const Type type = added.getType();
  if (type != pv_security_task::TYPE_LONG_MAX && type != pv_security_task::TYPE_LONG_MIN) return true;
  const std::vector<int32_t> storedValues = stored.getLongParams();
  // With no stored bound there is nothing to compare, and front() on an empty vector would be
  // undefined.
  if (storedValues.empty()) return true;
  // The wider permission wins. A stored maximum of 100 is replaced by 250 but not by 50; a stored
  // minimum of 10 is replaced by 5 but not by 20.
  return type == pv_security_task::TYPE_LONG_MAX ? value > storedValues.front() : value < storedValues.front();
}

bool doubleToPass(const pv_security_task& stored, const pv_security_task& added, double& value) {
  const std::vector<double> addedValues = added.getDoubleParams();
  if (addedValues.empty()) return false;
  value = addedValues.front();
  const Type type = added.getType();
  if (type != pv_security_task::TYPE_DOUBLE_MAX && type != pv_security_task::TYPE_DOUBLE_MIN) return true;
  const std::vector<double> storedValues = stored.getDoubleParams();
  if (storedValues.empty()) return true;
  // The same rule as for longs: a stored minimum of 2.5 gives way to 1.0, a stored maximum of 2.5
  // does not.
  return type == pv_security_task::TYPE_DOUBLE_MAX ? value > storedValues.front() : value < storedValues.front();
}

void merge(pv_security_task& stored, const pv_security_task& added) {
  // The type of `added` picks the parameter kind, but the add methods go by the type of `stored`.
  // When the kinds differ they return false and the stored parameters stay. The stored name, texts
  // and type are not touched in either case.
  const Type type = added.getType();
  int32_t longValue = 0;
  double doubleValue = 0;
  switch (type) {
    case pv_security_task::TYPE_LONG_EQUAL:
    case pv_security_task::TYPE_LONG_MAX:
    case pv_security_task::TYPE_LONG_MIN:
    case pv_security_task::TYPE_LONG_LIST:
    case pv_security_task::TYPE_GROUP_USERS:
    case pv_security_task::TYPE_GROUPS_USERS:
      if (longToPass(stored, added, longValue)) stored.addLongParam(longValue);
      return;
    case pv_security_task::TYPE_DOUBLE_EQUAL:
    case pv_security_task::TYPE_DOUBLE_MAX:
    case pv_security_task::TYPE_DOUBLE_MIN:
    case pv_security_task::TYPE_DOUBLE_LIST:
      if (doubleToPass(stored, added, doubleValue)) stored.addDoubleParam(doubleValue);
      return;
    case pv_security_task::TYPE_STRING:
    case pv_security_task::TYPE_STRING_LIST: {
      const std::vector<std::string> values = added.getStringParams();
      if (!values.empty()) stored.addStringParam(values.front());
      return;
    }
    default:
      return;
  }
}

}  // namespace

pv_security_tasks::pv_security_tasks() = default;

pv_security_tasks::pv_security_tasks(const char* fileName) { loadFromFile(fileName); }

// The base is built afresh, so errors recorded in `other` are not carried over.
pv_security_tasks::pv_security_tasks(const pv_security_tasks& other) : pv_errors() { copyFrom(other); }

pv_security_tasks& pv_security_tasks::operator=(const pv_security_tasks& other) {
  // copyFrom clears tasks_ first, so assigning an object to itself would empty it.
  if (this != &other) copyFrom(other);
  return *this;
}

pv_security_tasks::~pv_security_tasks() = default;

void pv_security_tasks::copyFrom(const pv_security_tasks& other) {
  tasks_.clear();
  for (const auto& entry : other.tasks_) addTask(entry.second);
}

int pv_security_tasks::getNumberOfTasks() const { return static_cast<int>(tasks_.size()); }

pv_security_task pv_security_tasks::getTask(int position) const {
  // The default task stands for "not found" and is told by its id of -1. isPermitted() cannot tell
  // it: the default type is TYPE_BOOL, for which it returns true.
  if (position < 0 || position >= getNumberOfTasks()) return pv_security_task();
  return std::next(tasks_.begin(), position)->second;
}

pv_security_task pv_security_tasks::getTaskFromID(int id) const {
  const auto found = tasks_.find(id);
  return found == tasks_.end() ? pv_security_task() : found->second;
}

bool pv_security_tasks::addTask(const pv_security_task& task) {
  if (task.getID() < 0) return false;
  const auto found = tasks_.find(task.getID());
  if (found == tasks_.end()) {
    tasks_.emplace(task.getID(), task);
    return true;
  }
  merge(found->second, task);
  return true;
}

pv_security_tasks& pv_security_tasks::operator+=(const pv_security_tasks& other) {
  if (this == &other) return *this;
  for (const auto& entry : other.tasks_) addTask(entry.second);
  return *this;
}

bool pv_security_tasks::updateTask(const pv_security_task& task) {
  const auto found = tasks_.find(task.getID());
  if (found == tasks_.end()) return false;
  // Replaces the task whole, without the merge rules. Narrowing a permission needs this: lowering
  // a maximum from 100 to 50 through addTask would leave 100.
  found->second = task;
  return true;
}

bool pv_security_tasks::removeTask(int id) { return tasks_.erase(id) > 0; }

void pv_security_tasks::removeAllTasks() { tasks_.clear(); }

bool pv_security_tasks::isPermitted(int id) const {
  // The lookup does not go through getTaskFromID, whose default task would count as permitted. An
  // unknown id is refused.
  const auto found = tasks_.find(id);
  return found != tasks_.end() && found->second.isPermitted();
}

bool pv_security_tasks::isPermitted_long(int id, int32_t value) const {
  const auto found = tasks_.find(id);
  return found != tasks_.end() && found->second.isPermitted_long(value);
}

bool pv_security_tasks::isPermitted_double(int id, double value) const {
  const auto found = tasks_.find(id);
  return found != tasks_.end() && found->second.isPermitted_double(value);
}

bool pv_security_tasks::isPermitted_string(int id, std::string value) const {
  const auto found = tasks_.find(id);
  return found != tasks_.end() && found->second.isPermitted_string(std::move(value));
}

bool pv_security_tasks::isFastaPermitted(std::string databaseName) const {
  const bool listed = isPermitted_string(kTaskDatabaseList, std::move(databaseName));
  // Task 9 turns the list of task 10 round. With it, the listed names are the exceptions: a list
  // of "a" permits "b" but not "a". Without it, just the listed names are permitted, and none when
  // task 10 is missing.
  return isPermitted(kTaskAllDatabases) ? !listed : listed;
}

std::string pv_security_tasks::getDiffsAsText(const pv_security_tasks& earlier) const {
  std::string text;
  auto add = [&text](const std::string& entry) {
    if (!text.empty()) text += ", ";
    text += entry;
  };
  // This object is the later state. The first pass finds deleted and changed tasks, the second the
  // added ones, so additions stand last in the text.
  for (const auto& entry : earlier.tasks_) {
    if (entry.first == -1) continue;
    const pv_security_task& old = entry.second;
    const auto now = tasks_.find(entry.first);
    if (now == tasks_.end()) {
      add("Deleted task '" + old.getConstantName() + "'");
      continue;
    }
    // Parameters are compared in their text form, so a new name, note or type alone gives no
    // entry.
    const std::string before = old.getAllParamsAsString();
    const std::string after = now->second.getAllParamsAsString();
    if (before != after) {
      add("Task '" + old.getConstantName() + "' paramaters changed from '" + before + "' to '" + after + "'");
    }
  }
  for (const auto& entry : tasks_) {
    if (entry.first == -1 || earlier.tasks_.count(entry.first) > 0) continue;
    add("Added task '" + entry.second.getConstantName() + "'");
  }
  return text;
}

void pv_security_tasks::updateAllUsersTasks(const std::set<int>& userIds) {
  for (auto& entry : tasks_) {
    if (entry.second.getType() != pv_security_task::TYPE_GROUPS_USERS) continue;
    // The ids join those already held; earlier ones are not removed.
    for (int id : userIds) entry.second.addLongParam(id);
  }
}

bool pv_security_tasks::loadFromFile(const char* fileName) {
  pv_xml_dom_helper helper(&errs_);
  bool read = helper.parseFile(fileName, pv_security_file::kSchemaLocation);
  if (read) {
    const pv_xml_element container = helper.getChildElement(helper.getRootElement(), "mss:tasks", 0);
    // readSecurityTaskList empties this object before filling it. A file that fails to parse
    // therefore leaves the old tasks, while a bad task inside the list does not.
    read = !container.isNull() && readSecurityTaskList(helper, container, *this);
  }
  // A file that parses but yields no task counts as a failed load too.
  if (read && !tasks_.empty()) return helper.isValid();
  errs_.setError(kLoadFailed);
  return false;
}

bool pv_security_tasks::saveToFile(const char* fileName) {
  // A std::string must not be built from a null pointer; null becomes the empty name, for which
  // inStoreFolder returns false.
  const std::string name = fileName == nullptr ? "" : fileName;
  // Lock and guard are declared outside the branches so that the one taken lives until the
  // function returns. Inside a branch it would be destroyed at the closing brace, before saveFile
  // runs.
  std::unique_ptr<pv_security_lock> storeLock;
  std::unique_ptr<pv_save_guard> guard;
  pv_save_rules rules;
  if (inStoreFolder(name)) {
    // A file of the store's folder is saved under the store's lock, as every file there is,
    // checked again just before the rename.
    storeLock = std::make_unique<pv_security_lock>(pv_security_file::kLockFile,
                                                   std::vector<std::string>{pv_security_file::kUserFile,
                                                                            pv_security_file::kGroupFile, name},
                                                   pv_security_lock::EXCLUSIVE);
    if (!storeLock->held()) {
      storeLock->recordRefusal(errs_, name);
      errs_.setError(kSaveFailed);
      return false;
    }
    rules = pv_security_file::storeFileSave(0666, *storeLock);
  } else {
    // Any other file the caller names is saved as every file of its own is: under its own lock,
    // beside the file that the name reaches.
    guard = std::make_unique<pv_save_guard>(name, pv_file_stamp(), errs_);
    if (!guard->allowed()) {
      errs_.setError(kSaveFailed);
      return false;
    }
    rules = guard->saveRules();
    rules.newFileMode = 0666;
  }
  pv_xml_dom_helper helper(&errs_);
  const pv_xml_element root = pv_security_file::createDocument(helper, "security_tasks");
  if (!root.isNull() && helper.isValid()) {
    const pv_xml_element container = helper.appendChildElement(root, "mss:tasks");
    // The document is built in memory first, and a step that fails keeps saveFile from being
    // called, so a task that cannot be written leaves the file on disk as it was.
    if (helper.isValid() && writeSecurityTaskList(helper, container, *this) && helper.saveFile(fileName, rules)) {
      return helper.isValid();
    }
  }
  errs_.setError(kSaveFailed);
  return false;
}

bool readSecurityTaskList(pv_xml_dom_helper& helper, pv_xml_element container, pv_security_tasks& tasks) {
  tasks.removeAllTasks();
  const int count = helper.countChildElements(container, "mss:task");
  for (int i = 0; i < count; ++i) {
    pv_security_task task;
    const pv_xml_element element = helper.getChildElement(container, "mss:task", i);
    if (!helper.isValid() || !readSecurityTask(helper, element, task)) return false;
    // Elements with the same id end in one task under the merge rules (maxima of 10 and 20 give
    // 20). One with a negative id is dropped without failing the read.
    tasks.addTask(task);
  }
  return helper.isValid();
}

bool writeSecurityTaskList(pv_xml_dom_helper& helper, pv_xml_element container, const pv_security_tasks& tasks) {
  for (int i = 0; i < tasks.getNumberOfTasks(); ++i) {
    const pv_security_task task = tasks.getTask(i);
    // Matches the reader, where addTask would drop such a task.
    if (task.getID() < 0) continue;
    const pv_xml_element element = helper.appendChildElement(container, "mss:task");
    if (!helper.isValid() || !writeSecurityTask(helper, element, task)) return false;
  }
  return helper.isValid();
}

}  // namespace halvorn
