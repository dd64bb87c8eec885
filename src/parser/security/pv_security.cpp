#include "security/pv_security.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

#include "core/pv_open_config_file.h"
#include "platform/file/file_save.h"
#include "platform/file/lock_file.h"
#include "platform/file/write_open.h"
#include "platform/http/url_masking.h"
#include "security/pv_fennary_client.h"
#include "config/pv_fileutilities.h"
#include "security/pv_invalid_name_chars.h"
#include "security/pv_security_file.h"
#include "security/pv_security_lock.h"
#include "core/pv_url_encoding.h"
#include "xml/pv_xml_dom_helper.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

namespace {

using pv_security_file::kGroupFile;
using pv_security_file::kLockFile;
using pv_security_file::kUserFile;
constexpr const char* kTasksFile = "../config/security_tasks.xml";

constexpr int kLoadFailed = 4108;
constexpr int kSaveFailed = 4121;
constexpr int kFennaryUnreachable = 4373;
constexpr int kNoFennaryUsers = 4374;
constexpr int kTraceAllGroupIds = 4864;
constexpr int kTraceGroupFound = 4865;
constexpr int kTraceGroupMissing = 4866;
constexpr int kTraceUserFound = 4867;
constexpr int kTraceUserMissing = 4868;
constexpr int kTraceUserIdFound = 4869;
constexpr int kTraceUserIdMissing = 4870;
constexpr int kTraceAllUserIds = 4871;
constexpr int kTraceGroupIdFound = 4872;
constexpr int kTraceGroupIdMissing = 4873;
constexpr int kTraceTasksFound = 4874;
constexpr int kTraceTasksNoUser = 4875;
constexpr int kTraceFennaryUrl = 4877;
constexpr int kTraceFennaryReply = 4878;
constexpr int kTraceFennaryUsers = 4879;

// The enterprise account that lists the users; its password is a setting of the server.
constexpr const char* kFennaryPasswordVariable = "HALVORN_FENNARY_PASSWORD";
constexpr const char* kFennaryPasswordDefault = "wobnut";

// The names of the "username=" lines; a name must end with CR or LF.
std::vector<std::string> userNames(const std::string& reply) {
  static const std::string kMarker = "username=";
  std::vector<std::string> names;
  std::size_t at = reply.find(kMarker);
  while (at != std::string::npos) {
    const std::size_t start = at + kMarker.size();
    const std::size_t end = reply.find_first_of("\r\n", start);
    if (end == std::string::npos) break;
    names.push_back(reply.substr(start, end - start));
    at = reply.find(kMarker, end + 1);
  }
  return names;
}

// Whether two tasks grant the same (two absent tasks, id -1, do); the parameters of a member
// task are left out, as they follow the members of the group that holds it.
bool sameGrant(const pv_security_task& a, const pv_security_task& b) {
  if (a.getID() != b.getID() || a.getType() != b.getType() || a.getDescription() != b.getDescription() ||
      a.getNotes() != b.getNotes() || a.getConstantName() != b.getConstantName() ||
      a.getDoubleParams() != b.getDoubleParams() || a.getStringParams() != b.getStringParams()) {
    return false;
  }
  return a.getType() == pv_security_task::TYPE_GROUP_USERS || a.getLongParams() == b.getLongParams();
}

// Gives `merged` this store's value of one field when this store changed it (`after` differs
// from `before`, the record as this store read it); false when another store changed the
// field to another value since, so that neither change is silently lost.
template <class Record, class Value, class Setter>
bool mergeField(Record& merged, const Record& before, const Record& after, Value (Record::*get)() const,
                Setter set) {
  const Value mine = (after.*get)();
  const Value read = (before.*get)();
  if (mine == read) return true;
  const Value theirs = (merged.*get)();
  if (theirs != read && theirs != mine) return false;
  (merged.*set)(mine);
  return true;
}

// Moves the record of id `from`, when there is one, to id `to`.
template <class Items>
void rekey(Items& records, int from, int to) {
  const auto moving = records.find(from);
  if (from == to || moving == records.end()) return;
  auto record = moving->second;
  records.erase(moving);
  record.setID(to);
  records[to] = record;
}

template <class T>
std::vector<int> keysOf(const std::map<int, T>& items) {
  std::vector<int> keys;
  keys.reserve(items.size());
  for (const auto& entry : items) keys.push_back(entry.first);
  return keys;
}

// One file's part of a store stamp: "-" for a file that is not there, "" for one whose change
// time is not before `now` (the coarse clock that stamps files): a change within the same tick
// could leave every field as it is, so such a stamp must match nothing.
std::string fileStamp(const char* path, const timespec& now) {
  struct stat status {};
  if (::stat(path, &status) != 0) return "-";
  if (status.st_ctim.tv_sec > now.tv_sec ||
      (status.st_ctim.tv_sec == now.tv_sec && status.st_ctim.tv_nsec >= now.tv_nsec)) {
    return "";
  }
  char text[160];
  std::snprintf(text, sizeof text, "%llu:%llu:%lld:%lld.%09ld:%lld.%09ld", static_cast<unsigned long long>(status.st_dev),
                static_cast<unsigned long long>(status.st_ino), static_cast<long long>(status.st_size),
                static_cast<long long>(status.st_mtim.tv_sec), static_cast<long>(status.st_mtim.tv_nsec),
                static_cast<long long>(status.st_ctim.tv_sec), static_cast<long>(status.st_ctim.tv_nsec));
  return text;
}

}  // namespace

const std::string pv_security::invalidChars_ = pv_invalid_name_chars;

pv_security::pv_security() {
  pv_security_file::logTo(errs_, options_.getLogFileName(), options_.getLoggingLevel());
  appendErrors(options_);
  loadFromFile();
  tasks_ = std::make_unique<pv_security_tasks>(kTasksFile);
  appendErrors(*tasks_);
}

pv_security::pv_security(const pv_security& other)
    : pv_errors(other),
      users_(other.users_),
      groups_(other.groups_),
      tasks_(std::make_unique<pv_security_tasks>(*other.tasks_)),
      options_(other.options_),
      nextGroupId_(other.nextGroupId_),
      nextUserId_(other.nextUserId_),
      pending_(other.pending_),
      usersAsRead_(other.usersAsRead_),
      groupsAsRead_(other.groupsAsRead_),
      storeStamp_(other.storeStamp_) {}

pv_security& pv_security::operator=(const pv_security& other) {
  if (this == &other) return *this;
  pv_errors::operator=(other);
  users_ = other.users_;
  groups_ = other.groups_;
  tasks_ = std::make_unique<pv_security_tasks>(*other.tasks_);
  options_ = other.options_;
  nextGroupId_ = other.nextGroupId_;
  nextUserId_ = other.nextUserId_;
  pending_ = other.pending_;
  usersAsRead_ = other.usersAsRead_;
  groupsAsRead_ = other.groupsAsRead_;
  storeStamp_ = other.storeStamp_;
  return *this;
}

pv_security::~pv_security() = default;

std::string pv_security::secretSetting(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  return value != nullptr ? std::string(value) : std::string(fallback);
}

void pv_security::removeAllUsersFromMemory() { users_.clear(); }

void pv_security::removeAllGroupsFromMemory() { groups_.clear(); }

pv_user pv_security::getUser(std::string name) {
  for (const auto& entry : users_) {
    if (entry.second.getName() != name) continue;
    errs_.setError(kTraceUserFound, name.c_str());
    return entry.second;
  }
  errs_.setError(kTraceUserMissing, name.c_str());
  return pv_user();
}

pv_group pv_security::getGroup(std::string name) {
  for (const auto& entry : groups_) {
    if (entry.second.getName() != name) continue;
    errs_.setError(kTraceGroupFound, name.c_str());
    return entry.second;
  }
  errs_.setError(kTraceGroupMissing, name.c_str());
  return pv_group();
}

pv_user pv_security::getUserFromID(int id) {
  const auto found = users_.find(id);
  if (found == users_.end()) {
    errs_.setError(kTraceUserIdMissing, id);
    return pv_user();
  }
  errs_.setError(kTraceUserIdFound, id, found->second.getName().c_str());
  return found->second;
}

pv_group pv_security::getGroupFromID(int id) {
  const auto found = groups_.find(id);
  if (found == groups_.end()) {
    errs_.setError(kTraceGroupIdMissing, id);
    return pv_group();
  }
  errs_.setError(kTraceGroupIdFound, id, found->second.getName().c_str());
  return found->second;
}

std::vector<int> pv_security::getAllUserIDs() {
  std::vector<int> ids = keysOf(users_);
  errs_.setError(kTraceAllUserIds, static_cast<int>(ids.size()));
  return ids;
}

std::vector<int> pv_security::getAllGroupIDs() {
  std::vector<int> ids = keysOf(groups_);
  errs_.setError(kTraceAllGroupIds, static_cast<int>(ids.size()));
  return ids;
}

pv_security_tasks pv_security::getTasks() const { return *tasks_; }

pv_security_options pv_security::getParvexSecurityOptions() const { return options_; }

pv_security_tasks pv_security::getPermittedTasksForUser(std::string name) {
  const pv_user user = getUser(name);
  if (user.getName().empty()) {
    errs_.setError(kTraceTasksNoUser, name.c_str());
    return pv_security_tasks();
  }
  return getPermittedTasksForUserID(user.getID());
}

pv_security_tasks pv_security::getPermittedTasksForUserID(int id) {
  pv_security_tasks tasks;
  const auto user = users_.find(id);
  if (user == users_.end()) {
    errs_.setError(kTraceTasksNoUser, std::to_string(id).c_str());
    return tasks;
  }
  const std::string& name = user->second.getName();
  bool everyMember = false;
  for (const auto& entry : groups_) {
    if (!entry.second.isUserInGroup(id)) continue;
    const pv_security_tasks held = entry.second.getPermittedTasks();
    tasks += held;
    for (int i = 0; i < held.getNumberOfTasks() && !everyMember; ++i) {
      everyMember = held.getTask(i).getType() == pv_security_task::TYPE_GROUPS_USERS;
    }
  }
  // The members of the user's groups only when a task lists them.
  if (everyMember) {
    std::set<int> members;
    for (const auto& entry : groups_) {
      if (!entry.second.isUserInGroup(id)) continue;
      for (int member : entry.second.getAllUserIDs()) members.insert(member);
    }
    tasks.updateAllUsersTasks(members);
  }
  errs_.setError(kTraceTasksFound, name.c_str(), tasks.getNumberOfTasks());
  return tasks;
}

std::string pv_security::currentStoreStamp() {
  timespec now {};
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return "";
  const std::string users = fileStamp(kUserFile, now);
  const std::string groups = fileStamp(kGroupFile, now);
  if (users.empty() || groups.empty()) return "";
  return "u=" + users + ";g=" + groups;
}

std::string pv_security::stampUnderLock() {
  // Files written within the current tick of the file clock get a stamp only once the tick is
  // over: the caller holds the lock, so that no save can change them meanwhile. A few
  // milliseconds at most; without a stamp after 50 ms the sessions simply read the store again.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
  std::string stamp = currentStoreStamp();
  while (stamp.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stamp = currentStoreStamp();
  }
  return stamp;
}

bool pv_security::readFiles(content& into, std::string& stamp) {
  // Errors of the XML layer while the files are read stay out of the caller's list.
  pv_errs readErrors;
  pv_xml_dom_helper helper(&readErrors);
  stamp = stampUnderLock();
  if (loadUsers(helper, into) && loadGroups(helper, into)) return true;
  stamp.clear();
  return false;
}

std::string pv_security::fennaryUserListUrl() const {
  return options_.getFennaryAppServerURL() + "/rc?rc?command=login&page=CheckLoginPV&username=parvex&password=" +
         encodeUrlValue(secretSetting(kFennaryPasswordVariable, kFennaryPasswordDefault)) + "&database=" + encodeUrlValue(options_.getFennaryDatabaseName()) +
         "&nexturl=rc?command=page&page=CheckLoginPV&action=userlist";
}

std::vector<std::string> pv_security::getFennaryUsers() {
  const std::string url = fennaryUserListUrl();
  errs_.setError(kTraceFennaryUrl, plat::http::maskUrlSecrets(url).c_str());
  std::string reply;
  std::vector<std::string> names;
  if (!pv_fennary_client::fetch(errs_, url, reply)) {
    errs_.setError(kFennaryUnreachable);
  } else {
    const std::string shown = pv_fennary_client::cleanedReply(reply);
    errs_.setError(kTraceFennaryReply, shown.c_str());
    names = userNames(reply);
    if (names.empty()) errs_.setError(kNoFennaryUsers, shown.c_str());
  }
  errs_.setError(kTraceFennaryUsers, static_cast<int>(names.size()));
  return names;
}

bool pv_security::loadFromFile() {
  removeAllUsersFromMemory();
  removeAllGroupsFromMemory();
  pv_xml_dom_helper helper(&errs_);
  content read;
  read.nextUserId = nextUserId_;
  read.nextGroupId = nextGroupId_;
  bool whole = false;
  std::string stamp;
  {
    // Read under a shared lock, so that a save in progress is seen whole or not at all; when
    // the lock cannot be had the files are read all the same (with a stamp that matches
    // nothing). The stamp is taken under the lock, before the read.
    const pv_security_lock lock(kLockFile, {kUserFile, kGroupFile}, pv_security_lock::SHARED);
    if (lock.held()) stamp = stampUnderLock();
    whole = loadUsers(helper, read) && loadGroups(helper, read);
  }
  storeStamp_ = whole ? stamp : std::string();
  users_.swap(read.users);
  groups_.swap(read.groups);
  usersAsRead_ = users_;
  groupsAsRead_ = groups_;
  nextUserId_ = read.nextUserId;
  nextGroupId_ = read.nextGroupId;
  if (!whole) errs_.setError(kLoadFailed);
  return whole;
}

bool pv_security::loadUsers(pv_xml_dom_helper& helper, content& into) {
  if (!pv_fileutilities::doesFileExist(kUserFile)) return true;
  // Each user is read as its record ends and then leaves the tree: a store of many users is
  // read in memory that follows the users kept, not the tree of the whole file. Nothing of a
  // file the parse refuses counts; of a valid file whose user cannot be read, the users before
  // it are kept.
  std::map<int, pv_user> users;
  bool whole = true;
  helper.parseFileByRecords(kUserFile, pv_security_file::kSchemaLocation, "mss:user_data",
                            [&](pv_xml_element element) {
                              pv_user user;
                              if (!whole || !helper.isValid() || !readUser(helper, element, user)) {
                                whole = false;
                                return;
                              }
                              users.emplace(user.getID(), std::move(user));
                            });
  if (!helper.isDocumentValid()) return false;
  const pv_xml_element root = helper.getRootElement();
  const pv_xml_element last = helper.getChildElement(root, "mss:last_userID", 0);
  if (last.isNull() || (whole && !helper.isValid())) return false;
  into.nextUserId = helper.getIntText(last) + 1;
  if (whole) {
    const pv_xml_element all = helper.getChildElement(root, "mss:all_users", 0);
    if (all.isNull() || !helper.isValid()) return false;
  }
  for (auto& entry : users) {
    if (entry.first >= into.nextUserId) into.nextUserId = entry.first + 1;
    into.users.emplace(entry.first, std::move(entry.second));
  }
  return whole && helper.isValid();
}

bool pv_security::loadGroups(pv_xml_dom_helper& helper, content& into) {
  if (!pv_fileutilities::doesFileExist(kGroupFile)) return true;
  if (!helper.parseFile(kGroupFile, pv_security_file::kSchemaLocation)) return false;
  const pv_xml_element root = helper.getRootElement();
  const pv_xml_element last = helper.getChildElement(root, "mss:last_groupID", 0);
  if (last.isNull() || !helper.isValid()) return false;
  into.nextGroupId = helper.getIntText(last) + 1;
  const pv_xml_element all = helper.getChildElement(root, "mss:all_groups", 0);
  if (all.isNull() || !helper.isValid()) return false;
  const int count = helper.countChildElements(all, "mss:group_data");
  for (int i = 0; i < count; ++i) {
    pv_group group;
    const pv_xml_element element = helper.getChildElement(all, "mss:group_data", i);
    if (!helper.isValid() || !readGroup(helper, element, group)) return false;
    if (group.getID() >= into.nextGroupId) into.nextGroupId = group.getID() + 1;
    into.groups.emplace(group.getID(), group);
  }
  return helper.isValid();
}

bool pv_security::saveToFile() {
  storeStamp_.clear();
  const pv_security_lock lock(kLockFile, {kUserFile, kGroupFile}, pv_security_lock::EXCLUSIVE);
  if (!lock.held()) lock.recordRefusal(errs_, kUserFile);
  plat::file::SaveSet change;
  const bool saved = lock.held() && mergeWithFiles() && saveUsers(lock, change) && saveGroups(lock, change) &&
                     commitChange(lock, change);
  if (saved) pending_.clear();
  if (!saved) errs_.setError(kSaveFailed);
  return saved;
}

void pv_security::recordUserChange(pending_change::kind what, const pv_user& user, bool automaticId) {
  storeStamp_.clear();
  pending_.push_back({what, automaticId, user, pv_group(), pv_user(), pv_group()});
  if (what == pending_change::ADD_USER) usersAsRead_[user.getID()] = user;
  if (what != pending_change::DELETE_USER) return;
  usersAsRead_.erase(user.getID());
  for (auto& entry : groupsAsRead_) entry.second.deleteUser(user.getID());
}

void pv_security::recordGroupChange(pending_change::kind what, const pv_group& group, bool automaticId) {
  storeStamp_.clear();
  pending_.push_back({what, automaticId, pv_user(), group, pv_user(), pv_group()});
  if (what == pending_change::ADD_GROUP) groupsAsRead_[group.getID()] = group;
  if (what == pending_change::DELETE_GROUP) groupsAsRead_.erase(group.getID());
}

void pv_security::recordUserUpdate(const pv_user& current, const pv_user& after) {
  storeStamp_.clear();
  const auto read = usersAsRead_.find(after.getID());
  const pv_user& before = read != usersAsRead_.end() ? read->second : current;
  pending_.push_back({pending_change::UPDATE_USER, false, after, pv_group(), before, pv_group()});
  usersAsRead_[after.getID()] = after;
}

void pv_security::recordGroupUpdate(const pv_group& current, const pv_group& after) {
  storeStamp_.clear();
  const auto read = groupsAsRead_.find(after.getID());
  const pv_group& before = read != groupsAsRead_.end() ? read->second : current;
  pending_.push_back({pending_change::UPDATE_GROUP, false, pv_user(), after, pv_user(), before});
  groupsAsRead_[after.getID()] = after;
}

void pv_security::followMovedId(const pending_change& add, const content& merged) {
  if (!add.automaticId) return;
  if (add.what == pending_change::ADD_USER) {
    const auto placed = firstNamed(merged.users, add.user.getName());
    if (placed != merged.users.end()) rekey(usersAsRead_, add.user.getID(), placed->first);
  }
  if (add.what == pending_change::ADD_GROUP) {
    const auto placed = firstNamed(merged.groups, add.group.getName());
    if (placed != merged.groups.end()) rekey(groupsAsRead_, add.group.getID(), placed->first);
  }
}

bool pv_security::mergeWithFiles() {
  if (pending_.empty()) return true;
  // Errors of the XML layer while the files are read again stay out of this object's list.
  pv_errs readErrors;
  pv_xml_dom_helper helper(&readErrors);
  content merged;
  if (!loadUsers(helper, merged) || !loadGroups(helper, merged)) return false;
  merged.nextUserId = std::max(merged.nextUserId, nextUserId_);
  merged.nextGroupId = std::max(merged.nextGroupId, nextGroupId_);
  std::vector<pending_change> applied;
  for (const pending_change& change : pending_) {
    if (!applyChange(change, merged)) continue;
    followMovedId(change, merged);
    applied.push_back(change);
  }
  const bool all = applied.size() == pending_.size();
  users_.swap(merged.users);
  groups_.swap(merged.groups);
  nextUserId_ = merged.nextUserId;
  nextGroupId_ = merged.nextGroupId;
  pending_.swap(applied);
  return all;
}

// Puts `item` into `items` as an add: false when an item holds its name, or its id and the id
// was given; a taken id that was the next free one moves on to the next id free.
template <class Items, class Item>
bool pv_security::addInto(Items& items, Item item, bool automaticId, int& nextId) {
  if (firstNamed(items, item.getName()) != items.end()) return false;
  if (items.count(item.getID()) != 0) {
    if (!automaticId) return false;
    do {
      item.setID(++nextId);
    } while (items.count(item.getID()) != 0);
  }
  items.emplace(item.getID(), item);
  return true;
}

template <class Items>
bool pv_security::nameIsFree(Items& items, const std::string& name, int id) {
  const auto named = firstNamed(items, name);
  return named == items.end() || named->first == id;
}

bool pv_security::mergeUserUpdate(const pv_user& before, const pv_user& after, std::map<int, pv_user>& users) {
  const auto stored = users.find(after.getID());
  if (stored == users.end()) return false;
  pv_user user = stored->second;
  const bool merged = mergeField(user, before, after, &pv_user::getName, &pv_user::setName) &&
                      mergeField(user, before, after, &pv_user::getFullName, &pv_user::setFullName) &&
                      mergeField(user, before, after, &pv_user::getEncryptedPassword, &pv_user::setEncryptedPassword) &&
                      mergeField(user, before, after, &pv_user::getPasswordExpiry, &pv_user::setPasswordExpiry) &&
                      mergeField(user, before, after, &pv_user::getEmailAddress, &pv_user::setEmailAddress) &&
                      mergeField(user, before, after, &pv_user::isAccountEnabled, &pv_user::setAccountEnabled) &&
                      mergeField(user, before, after, &pv_user::getUserType, &pv_user::setUserType);
  if (!merged || !nameIsFree(users, user.getName(), user.getID())) return false;
  stored->second = user;
  return true;
}

bool pv_security::mergeGroupUpdate(const pv_group& before, const pv_group& after, std::map<int, pv_group>& groups) {
  const auto stored = groups.find(after.getID());
  if (stored == groups.end()) return false;
  pv_group group = stored->second;
  if (!mergeField(group, before, after, &pv_group::getName, &pv_group::setName) ||
      !nameIsFree(groups, group.getName(), group.getID())) {
    return false;
  }
  for (int id : before.getAllUserIDs()) {
    if (!after.isUserInGroup(id)) group.deleteUser(id);
  }
  for (int id : after.getAllUserIDs()) {
    if (!before.isUserInGroup(id)) group.addUser(id);
  }
  const pv_security_tasks tasksBefore = before.getPermittedTasks();
  const pv_security_tasks tasksAfter = after.getPermittedTasks();
  pv_security_tasks tasks = group.getPermittedTasks();
  std::set<int> ids;
  for (int i = 0; i < tasksBefore.getNumberOfTasks(); ++i) ids.insert(tasksBefore.getTask(i).getID());
  for (int i = 0; i < tasksAfter.getNumberOfTasks(); ++i) ids.insert(tasksAfter.getTask(i).getID());
  for (int id : ids) {
    const pv_security_task mine = tasksAfter.getTaskFromID(id);
    const pv_security_task read = tasksBefore.getTaskFromID(id);
    if (sameGrant(mine, read)) continue;
    const pv_security_task theirs = tasks.getTaskFromID(id);
    if (!sameGrant(theirs, read) && !sameGrant(theirs, mine)) return false;
    tasks.removeTask(id);
    tasks.addTask(mine);  // nothing for a task this store removed (id -1)
  }
  group.setPermittedTasks(tasks);  // also gives member tasks the merged members
  stored->second = group;
  return true;
}

bool pv_security::applyChange(const pending_change& change, content& into) {
  switch (change.what) {
    case pending_change::ADD_USER:
      return addInto(into.users, change.user, change.automaticId, into.nextUserId);
    case pending_change::UPDATE_USER:
      return mergeUserUpdate(change.userBefore, change.user, into.users);
    case pending_change::DELETE_USER:
      into.users.erase(change.user.getID());
      for (auto& entry : into.groups) entry.second.deleteUser(change.user.getID());
      return true;
    case pending_change::ADD_GROUP:
      return addInto(into.groups, change.group, change.automaticId, into.nextGroupId);
    case pending_change::UPDATE_GROUP:
      return mergeGroupUpdate(change.groupBefore, change.group, into.groups);
    case pending_change::DELETE_GROUP:
      into.groups.erase(change.group.getID());
      return true;
  }
  return false;
}

bool pv_security::saveUsers(const pv_security_lock& lock, plat::file::SaveSet& change) {
  // The XML layer's errors during a save go to a list of their own; a failed save keeps them,
  // so that the reason stands before 4121.
  pv_errs saveErrors;
  const auto failed = [&]() {
    pv_security_file::keepFileErrors(errs_, saveErrors);
    return false;
  };
  pv_xml_dom_helper helper(&saveErrors);
  const pv_xml_element root = pv_security_file::createDocument(helper, "security_users");
  if (root.isNull() || !helper.isValid()) return failed();
  pv_security_file::appendTextChild(helper, root, "mss:last_userID", pv_xml_text::formatInt(nextUserId_ - 1));
  const pv_xml_element all = helper.appendChildElement(root, "mss:all_users");
  for (const auto& entry : users_) {
    const pv_xml_element element = helper.appendChildElement(all, "mss:user_data");
    if (!helper.isValid() || !writeUser(helper, element, entry.second)) return failed();
  }
  pv_save_rules rules = pv_security_file::storeFileSave(pv_security_file::kPrivateFileMode, lock);
  rules.together = &change;
  return helper.saveFile(kUserFile, rules) || failed();
}

bool pv_security::saveGroups(const pv_security_lock& lock, plat::file::SaveSet& change) {
  pv_errs saveErrors;
  const auto failed = [&]() {
    pv_security_file::keepFileErrors(errs_, saveErrors);
    return false;
  };
  pv_xml_dom_helper helper(&saveErrors);
  const pv_xml_element root = pv_security_file::createDocument(helper, "security_groups");
  if (root.isNull() || !helper.isValid()) return failed();
  pv_security_file::appendTextChild(helper, root, "mss:last_groupID", pv_xml_text::formatInt(nextGroupId_ - 1));
  const pv_xml_element all = helper.appendChildElement(root, "mss:all_groups");
  for (const auto& entry : groups_) {
    const pv_xml_element element = helper.appendChildElement(all, "mss:group_data");
    if (!helper.isValid() || !writeGroup(helper, element, entry.second)) return failed();
  }
  pv_save_rules rules = pv_security_file::storeFileSave(pv_security_file::kPrivateFileMode, lock);
  rules.together = &change;
  return helper.saveFile(kGroupFile, rules) || failed();
}

// The users and the groups of one change are put in place together, under the store's lock,
// checked for both before the first rename; a change is never left half saved by a lock file
// removed or replaced between the two. What the store's own saves left when their process was
// ended (marked temporary files that no save holds) goes under the same lock.
bool pv_security::commitChange(const pv_security_lock& lock, plat::file::SaveSet& change) {
  if (!change.commit(lock.lockFiles())) {
    errno = change.error();
    const std::string failed = change.failedName() == "group.xml" ? kGroupFile : kUserFile;
    errs_.setErrorPlusErrno(256, failed.c_str(), "w");
    return false;
  }
  // The store's folder and those its links lead to, each under its lock.
  for (const plat::file::LockFile* held : lock.lockFiles()) plat::file::FileSave::removeLeftovers(held->folder());
  return true;
}

}  // namespace halvorn
