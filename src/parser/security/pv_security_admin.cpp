// The administrative operations of pv_security: adding, changing and deleting users and
// groups on behalf of a login session, password changes, the default accounts and the
// refresh of the stored sessions.

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "config/pv_fileutilities.h"
#include "security/pv_login_name.h"
#include "security/pv_security.h"
#include "security/pv_security_clock.h"
#include "security/pv_security_file.h"
#include "security/pv_security_lock.h"
#include "security/pv_session.h"

namespace halvorn {

namespace {

using pv_security_file::kGroupFile;
using pv_security_file::kLockFile;
using pv_security_file::kUserFile;

constexpr int kInvalidSession = 4096;
constexpr int kNotAdministrator = 4097;
constexpr int kUserIdTaken = 4098;
constexpr int kUserNameTaken = 4099;
constexpr int kBadUserName = 4100;
constexpr int kNoUserName = 4101;
constexpr int kNoUserId = 4102;
constexpr int kGroupIdTaken = 4103;
constexpr int kGroupNameTaken = 4104;
constexpr int kBadGroupName = 4105;
constexpr int kNoGroupName = 4106;
constexpr int kNoGroupId = 4107;
constexpr int kSpecialGroup = 4111;
constexpr int kSpecialUser = 4112;
constexpr int kAdministratorDisabled = 4113;
constexpr int kAdministratorRightsRemoved = 4114;
constexpr int kAdministratorRemoved = 4115;
constexpr int kGroupRenamedToTaken = 4116;
constexpr int kUserRenamedToTaken = 4117;
constexpr int kWrongOldPassword = 4118;
constexpr int kGuestPassword = 4119;
constexpr int kShortPassword = 4120;
constexpr int kProfileRights = 4122;
// Added beside the server's own codes: a user name that could never log in (the reason).
constexpr int kNameNeverLogsIn = 283;
constexpr int kSamePassword = 4368;
constexpr int kAuditAddUser = 4608;
constexpr int kAuditDeleteUser = 4609;
constexpr int kAuditUpdateUser = 4610;
constexpr int kAuditPassword = 4611;
constexpr int kAuditAddGroup = 4612;
constexpr int kAuditDeleteGroup = 4613;
constexpr int kAuditUpdateGroup = 4614;
constexpr int kTraceSessionFiles = 4876;

constexpr int kAdministerTask = 30;
constexpr int kOwnProfileTask = 18;
constexpr int kGuestId = 1;
constexpr int kAdministratorId = 2;
constexpr int kSentrelId = 4;
constexpr int kSystemAccountId = 6;
constexpr int kAdministratorsGroupId = 2;
constexpr int kLastSpecialUserId = 7;
constexpr int kLastSpecialGroupId = 6;
constexpr int64_t kExpired = 1;
constexpr int64_t kSecondsPerDay = 86400;
const std::string kGuestSessionId = "guest_guestsession";
// How many times a refresh reads the store again when other changes move it on meanwhile.
constexpr int kMostCatchUps = 3;

// The default passwords of the administrator and the search automation are settings of the
// server, so that an installation need not keep the well-known ones.
constexpr const char* kAdministratorPasswordVariable = "HALVORN_ADMIN_PASSWORD";
constexpr const char* kAdministratorPasswordDefault = "qertz";
constexpr const char* kSentrelPasswordVariable = "HALVORN_SENTREL_PASSWORD";
constexpr const char* kSentrelPasswordDefault = "plixot";

struct DefaultGroup {
  int id;
  const char* name;
  std::vector<int> tasks;
  int member;  // -1: none
};

const DefaultGroup kDefaultGroups[] = {
    {2, "Administrators", {9, 30, 36, 14, 15, 31, 17, 22, 32, 33, 34, 16, 37, 38}, kAdministratorId},
    {1, "Guests", {9, 17, 1}, kGuestId},
    {3, "PowerUsers", {9, 13, 14, 17, 2, 1, 3, 4, 19, 20, 15, 32, 16, 18, 24}, -1},
    {4, "Sentrels", {9, 13, 14, 17, 2, 1, 3, 4, 19, 20, 15, 22, 32}, kSentrelId},
    {5, "ParvexFennarySystem", {17, 23, 14, 15, 9}, kSystemAccountId},
};

bool holdsAnyOf(const std::string& name, const std::string& characters) {
  return name.find_first_of(characters) != std::string::npos;
}

// The ids of `from` that `other` lacks, ascending.
std::vector<int> missingFrom(const pv_group& from, const pv_group& other) {
  std::vector<int> ids;
  for (int id : from.getAllUserIDs()) {
    if (!other.isUserInGroup(id)) ids.push_back(id);
  }
  return ids;
}

}  // namespace

bool pv_security::isAdministratorSession(const std::string& sessionId, int& userId, std::string* openedId) {
  const pv_session session(sessionId);
  userId = session.getUserID();
  if (openedId != nullptr) *openedId = session.getID();
  const std::string shown = pv_session::shownID(sessionId);
  if (!session.isValid()) {
    errs_.setError(shown, userId, kInvalidSession);
    return false;
  }
  if (!session.isPermitted(kAdministerTask)) {
    errs_.setError(shown, userId, kNotAdministrator);
    return false;
  }
  return true;
}

bool pv_security::isTooShortPassword(const pv_user& user, std::size_t length) const {
  return user.getPasswordExpiry() != kExpired && user.getID() != kGuestId &&
         user.getUserType() == pv_user::USER_NORMAL && user.isAccountEnabled() &&
         length < options_.getMinimumPasswordLength();
}

bool pv_security::addNewUser(std::string sessionId, int id, std::string name, std::string password,
                             int64_t passwordExpiry, std::string fullName, std::string emailAddress,
                             pv_user::usertype userType, bool accountEnabled) {
  int actingId = -1;
  if (!isAdministratorSession(sessionId, actingId)) return false;
  const std::string shown = pv_session::shownID(sessionId);
  const bool automaticId = id == -1;
  if (automaticId) {
    id = ++nextUserId_;
  } else if (id >= nextUserId_) {
    nextUserId_ = id + 1;
  }
  const auto existing = users_.find(id);
  if (existing != users_.end()) {
    errs_.setError(shown, actingId, kUserIdTaken, existing->second.getName().c_str(), id);
    return false;
  }
  if (getUser(name).getName() == name) {
    errs_.setError(shown, actingId, kUserNameTaken, name.c_str());
    return false;
  }
  if (holdsAnyOf(name, invalidChars_)) {
    errs_.setError(shown, actingId, kBadUserName, invalidChars_.c_str());
    return false;
  }
  if (const char* refusal = loginNameRefusal(name)) {
    errs_.setError(shown, actingId, kNameNeverLogsIn, refusal);
    return false;
  }
  for (const auto& field : {std::make_pair("full name", &fullName), std::make_pair("e-mail address", &emailAddress)}) {
    if (const char* refusal = storedTextRefusal(*field.second)) {
      errs_.setError(shown, actingId, PV_ERR_STORE_TEXT, field.first, refusal);
      return false;
    }
  }
  const pv_user user(id, name, "", passwordExpiry, fullName, emailAddress, userType, accountEnabled);
  if (isTooShortPassword(user, password.size())) {
    errs_.setError(shown, actingId, kShortPassword, static_cast<int>(options_.getMinimumPasswordLength()));
    return false;
  }
  const auto added = users_.emplace(id, user).first;
  added->second.setPassword(password);
  recordUserChange(pending_change::ADD_USER, added->second, automaticId);
  errs_.setError(shown, actingId, kAuditAddUser, name.c_str(), id, static_cast<int>(userType), accountEnabled ? 1 : 0);
  if (!saveToFile()) return false;
  return updateAllSessionFiles(false);
}

bool pv_security::deleteUser(std::string sessionId, std::string name) {
  int actingId = -1;
  if (!isAdministratorSession(sessionId, actingId)) return false;
  const std::string shown = pv_session::shownID(sessionId);
  const auto found = firstNamed(users_, name);
  if (found == users_.end()) {
    errs_.setError(shown, actingId, kNoUserName, name.c_str());
    return false;
  }
  const int id = found->first;
  if (id <= kLastSpecialUserId) {
    errs_.setError(shown, actingId, kSpecialUser, name.c_str());
    return false;
  }
  errs_.setError(shown, actingId, kAuditDeleteUser, name.c_str(), id);
  recordUserChange(pending_change::DELETE_USER, found->second);
  users_.erase(found);
  for (auto& entry : groups_) entry.second.deleteUser(id);
  if (!saveToFile()) return false;
  return updateAllSessionFiles(false);
}

bool pv_security::updateUser(std::string sessionId, pv_user user) {
  const pv_session session(sessionId);
  const int actingId = session.getUserID();
  const std::string shown = pv_session::shownID(sessionId);
  if (!session.isValid()) {
    errs_.setError(shown, actingId, kInvalidSession);
    return false;
  }
  const pv_user old = getUserFromID(user.getID());
  errs_.setError(shown, actingId, kAuditUpdateUser, user.getID(), old.getName().c_str(), user.getName().c_str(),
                 old.getFullName().c_str(), user.getFullName().c_str(), static_cast<long>(old.getPasswordExpiry()),
                 static_cast<long>(user.getPasswordExpiry()), static_cast<int>(old.getUserType()),
                 static_cast<int>(user.getUserType()), old.getEmailAddress().c_str(), user.getEmailAddress().c_str(),
                 old.isAccountEnabled() ? 1 : 0, user.isAccountEnabled() ? 1 : 0);
  const bool ownProfileOnly = session.isPermitted(kOwnProfileTask) && session.getUserName() == user.getName() &&
                              user.isAccountEnabled() == old.isAccountEnabled() && user.getID() == old.getID() &&
                              user.getName() == old.getName() &&
                              user.getPasswordExpiry() == old.getPasswordExpiry() &&
                              user.getUserType() == old.getUserType();
  if (!session.isPermitted(kAdministerTask) && !ownProfileOnly) {
    errs_.setError(shown, actingId, kProfileRights, user.getName().c_str());
    return false;
  }
  if (user.getID() == kAdministratorId && !user.isAccountEnabled()) {
    errs_.setError(shown, actingId, kAdministratorDisabled);
    return false;
  }
  if (user.getID() == kGuestId && !user.getEncryptedPassword().empty()) {
    errs_.setError(shown, actingId, kGuestPassword);
    return false;
  }
  if (!doUpdateUser(user)) return false;
  return updateAllSessionFiles(false);
}

bool pv_security::doUpdateUser(pv_user user) {
  const auto stored = users_.find(user.getID());
  if (stored == users_.end()) {
    errs_.setError(kNoUserId, user.getID());
    return false;
  }
  if (user.getName() != stored->second.getName() && getUser(user.getName()).getID() != -1) {
    errs_.setError(kUserRenamedToTaken, user.getName().c_str());
    return false;
  }
  if (holdsAnyOf(user.getName(), invalidChars_)) {
    errs_.setError(kBadUserName, invalidChars_.c_str());
    return false;
  }
  // A stored name is kept as it is; a new one must be able to log in.
  const char* refusal = user.getName() != stored->second.getName() ? loginNameRefusal(user.getName()) : nullptr;
  if (refusal != nullptr) {
    errs_.setError(kNameNeverLogsIn, refusal);
    return false;
  }
  // A full name or e-mail address given anew must come back from the file as given; a stored
  // one is kept as it is.
  const struct {
    const char* what;
    std::string given;
    std::string stored;
  } fields[] = {{"full name", user.getFullName(), stored->second.getFullName()},
                {"e-mail address", user.getEmailAddress(), stored->second.getEmailAddress()}};
  for (const auto& field : fields) {
    const char* textRefusal = field.given != field.stored ? storedTextRefusal(field.given) : nullptr;
    if (textRefusal != nullptr) {
      errs_.setError(PV_ERR_STORE_TEXT, field.what, textRefusal);
      return false;
    }
  }
  if (isTooShortPassword(user, user.getEncryptedPassword().size())) {
    errs_.setError(kShortPassword, static_cast<int>(options_.getMinimumPasswordLength()));
    return false;
  }
  recordUserUpdate(stored->second, user);
  stored->second = user;
  return saveToFile();
}

bool pv_security::updatePassword(std::string sessionId, std::string name, std::string oldPassword,
                                 std::string newPassword) {
  const std::string shown = pv_session::shownID(sessionId);
  pv_user user = getUser(name);
  if (user.getName() != name) {
    errs_.setError(shown, -1, kNoUserName, name.c_str());
    return false;
  }
  int actingId = user.getID();
  int code = 0;
  // Without the right old password, or for a user without any, a session must act: an
  // administrator's, or for a user without a password also the user's own.
  const bool hasPassword = !user.getEncryptedPassword().empty();
  if (!hasPassword || !user.validatePassword(oldPassword, code)) {
    const pv_session session(sessionId);
    if (!session.isValid()) {
      errs_.setError(shown, session.getUserID(), kInvalidSession);
      return false;
    }
    const bool ownSession = !hasPassword && user.getID() != -1 && session.getUserID() == user.getID();
    if (!session.isPermitted(kAdministerTask) && !ownSession) {
      errs_.setError(shown, session.getUserID(), kWrongOldPassword);
      return false;
    }
    actingId = session.getUserID();
  }
  if (user.getID() == kGuestId && !newPassword.empty()) {
    errs_.setError(shown, actingId, kGuestPassword);
    return false;
  }
  if (newPassword.size() < options_.getMinimumPasswordLength()) {
    errs_.setError(shown, actingId, kShortPassword, static_cast<int>(options_.getMinimumPasswordLength()));
    return false;
  }
  if (newPassword == oldPassword) {
    errs_.setError(shown, actingId, kSamePassword);
    return false;
  }
  user.setPassword(newPassword);
  const int64_t oldExpiry = user.getPasswordExpiry();
  const int64_t days = options_.getDefaultPasswordExpiryTime();
  user.setPasswordExpiry(days == 0 ? 0 : pv_security_clock::now() + days * kSecondsPerDay);
  errs_.setError(sessionId.empty() ? std::string("'User session'") : shown, actingId, kAuditPassword, user.getID(),
                 user.getName().c_str(), static_cast<long>(oldExpiry), static_cast<long>(user.getPasswordExpiry()));
  return doUpdateUser(user);
}

bool pv_security::addNewGroup(std::string sessionId, int id, std::string name) {
  int actingId = -1;
  if (!isAdministratorSession(sessionId, actingId)) return false;
  const std::string shown = pv_session::shownID(sessionId);
  const bool automaticId = id == -1;
  if (automaticId) {
    id = ++nextGroupId_;
  } else if (id > nextGroupId_) {
    nextGroupId_ = id + 1;
  }
  const auto existing = groups_.find(id);
  if (existing != groups_.end()) {
    errs_.setError(shown, actingId, kGroupIdTaken, existing->second.getName().c_str(), id);
    return false;
  }
  if (getGroup(name).getName() == name) {
    errs_.setError(shown, actingId, kGroupNameTaken, name.c_str());
    return false;
  }
  if (holdsAnyOf(name, invalidChars_)) {
    errs_.setError(shown, actingId, kBadGroupName, invalidChars_.c_str());
    return false;
  }
  if (const char* refusal = storedTextRefusal(name)) {
    errs_.setError(shown, actingId, PV_ERR_STORE_TEXT, "group name", refusal);
    return false;
  }
  errs_.setError(shown, actingId, kAuditAddGroup, name.c_str(), id);
  groups_.emplace(id, pv_group(id, name));
  recordGroupChange(pending_change::ADD_GROUP, pv_group(id, name), automaticId);
  if (!saveToFile()) return false;
  return updateAllSessionFiles(false);
}

bool pv_security::deleteGroup(std::string sessionId, std::string name) {
  int actingId = -1;
  if (!isAdministratorSession(sessionId, actingId)) return false;
  const std::string shown = pv_session::shownID(sessionId);
  const auto found = firstNamed(groups_, name);
  if (found == groups_.end()) {
    errs_.setError(shown, actingId, kNoGroupName, name.c_str());
    return false;
  }
  const int id = found->first;
  if (id <= kLastSpecialGroupId) {
    errs_.setError(shown, actingId, kSpecialGroup, name.c_str());
    return false;
  }
  errs_.setError(shown, actingId, kAuditDeleteGroup, name.c_str(), id);
  recordGroupChange(pending_change::DELETE_GROUP, found->second);
  groups_.erase(found);
  if (!saveToFile()) return false;
  return updateAllSessionFiles(false);
}

std::string pv_security::userNamesOf(const std::vector<int>& ids) {
  std::string names;
  for (int id : ids) {
    if (!names.empty()) names += ", ";
    names += getUserFromID(id).getName();
  }
  return names;
}

bool pv_security::updateGroup(std::string sessionId, const pv_group& group) {
  int actingId = -1;
  if (!isAdministratorSession(sessionId, actingId)) return false;
  const std::string shown = pv_session::shownID(sessionId);
  const auto stored = groups_.find(group.getID());
  if (stored == groups_.end()) {
    errs_.setError(shown, actingId, kNoGroupId, group.getID());
    return false;
  }
  if (group.getName() != stored->second.getName() && getGroup(group.getName()).getID() != -1) {
    errs_.setError(shown, actingId, kGroupRenamedToTaken, group.getName().c_str());
    return false;
  }
  if (holdsAnyOf(group.getName(), invalidChars_)) {
    errs_.setError(kBadGroupName, invalidChars_.c_str());
    return false;
  }
  // A new name must come back from the file as given; a stored one is kept as it is.
  const char* refusal = group.getName() != stored->second.getName() ? storedTextRefusal(group.getName()) : nullptr;
  if (refusal != nullptr) {
    errs_.setError(shown, actingId, PV_ERR_STORE_TEXT, "group name", refusal);
    return false;
  }
  // Every text of the group's tasks (a database list, a description) is saved: one the store
  // could not give back as given is refused, and the group stays as it was.
  const pv_security_tasks given = group.getPermittedTasks();
  for (int i = 0; i < given.getNumberOfTasks(); ++i) {
    std::string what;
    if (const char* taskRefusal = taskTextRefusal(given.getTask(i), what)) {
      errs_.setError(shown, actingId, PV_ERR_STORE_TEXT, what.c_str(), taskRefusal);
      return false;
    }
  }
  if (stored->first == kAdministratorsGroupId) {
    if (!group.isUserInGroup(kAdministratorId)) {
      errs_.setError(shown, actingId, kAdministratorRemoved);
      return false;
    }
    if (!group.getPermittedTasks().isPermitted(kAdministerTask)) {
      errs_.setError(shown, actingId, kAdministratorRightsRemoved);
      return false;
    }
  }
  const std::string deleted = userNamesOf(missingFrom(stored->second, group));
  const std::string added = userNamesOf(missingFrom(group, stored->second));
  const std::string tasks = group.getPermittedTasks().getDiffsAsText(stored->second.getPermittedTasks());
  errs_.setError(shown, actingId, kAuditUpdateGroup, group.getID(), stored->second.getName().c_str(),
                 group.getName().c_str(), added.c_str(), deleted.c_str(), tasks.c_str());
  recordGroupUpdate(stored->second, group);
  stored->second = group;
  if (!saveToFile()) return false;
  return updateAllSessionFiles(false);
}

bool pv_security::createDefaults(std::string sessionId) {
  int actingId = -1;
  std::string openedId;
  if (!isAdministratorSession(sessionId, actingId, &openedId)) return false;
  createDefaultUsers(openedId);
  createDefaultGroups(openedId);
  return true;
}

// The four default users where missing; an existing administrator gets the default password
// back, expired. Each call records its own outcome.
void pv_security::createDefaultUsers(const std::string& sessionId) {
  const std::string administratorPassword = secretSetting(kAdministratorPasswordVariable, kAdministratorPasswordDefault);
  const auto administrator = users_.find(kAdministratorId);
  if (administrator != users_.end()) {
    pv_user user = administrator->second;
    user.setPasswordExpiry(kExpired);
    user.setPassword(administratorPassword);
    updateUser(sessionId, user);
  } else {
    addNewUser(sessionId, kAdministratorId, "admin", administratorPassword, kExpired, "Administrator",
               "administrator@localhost", pv_user::USER_NORMAL, true);
  }
  if (users_.count(kGuestId) == 0) {
    addNewUser(sessionId, kGuestId, "guest", "", 0, "Guest user", "guest@localhost", pv_user::USER_NORMAL, false);
  }
  if (users_.count(kSentrelId) == 0) {
    addNewUser(sessionId, kSentrelId, "sentrel", secretSetting(kSentrelPasswordVariable, kSentrelPasswordDefault), 0,
               "Parvex Sentrel", "sentrel@localhost", pv_user::USER_NORMAL, false);
  }
  if (users_.count(kSystemAccountId) == 0) {
    addNewUser(sessionId, kSystemAccountId, "(system)", "", 0, "Parvex Fennary system account",
               "fennary_system@localhost", pv_user::USER_FENNARY, true);
  }
}

// The five default groups where missing, with their tasks (those the catalogue has) and
// member.
void pv_security::createDefaultGroups(const std::string& sessionId) {
  for (const DefaultGroup& wanted : kDefaultGroups) {
    if (groups_.count(wanted.id) != 0) continue;
    addNewGroup(sessionId, wanted.id, wanted.name);
    if (groups_.count(wanted.id) == 0) continue;
    pv_group group = getGroupFromID(wanted.id);
    for (int taskId : wanted.tasks) group.addPermittedTask(tasks_->getTaskFromID(taskId));
    group.addUser(wanted.member);
    updateGroup(sessionId, group);
  }
}

bool pv_security::updateAllSessionFiles(bool filesOnly) {
  // The sessions are written from the store as it stands, never from this store's own copy,
  // which another process may have overtaken: a refresh from a stale copy would give back a
  // session that the other's refresh took away. The files are read under the store's shared
  // lock, which is let go at once, so that requests and other changes never wait for the
  // sessions to be written. Files whose stamp cannot be had (their times are not behind the
  // clock) keep the shared lock held throughout instead: other changes wait, requests do not.
  auto lock = std::make_unique<pv_security_lock>(kLockFile, std::vector<std::string>{kUserFile, kGroupFile},
                                                 pv_security_lock::SHARED);
  pv_security current(*this);
  if (!lock->held() || !current.readCurrentStore()) {
    errs_.setError(kTraceSessionFiles, 0);
    return true;
  }
  if (!current.storeStamp_.empty()) lock.reset();
  auto storeUnchanged = [&current, &lock] { return lock || currentStoreStamp() == current.storeStamp_; };
  // The store as it stands once another change has moved it on, read under the shared lock
  // (`held`, taken here when it is not); false when it cannot be had whole, with a stamp.
  auto catchUp = [&current](const pv_security_lock& held) {
    return held.held() && current.readCurrentStore() && !current.storeStamp_.empty();
  };
  // Each session is written or removed under its own lock, and only while the store still
  // bears the stamp read (pv_session's refreshing constructor). Once another change has moved
  // it, the refresh reads the store again and goes on from there (with the session that it was
  // at), a few times at most; then it stops, and a session that no refresh reaches is checked
  // against the store when it is next opened.
  int catchUps = 0;
  auto refreshOne = [&](const std::string& sessionId) {
    while (true) {
      if (!storeUnchanged() &&
          (++catchUps > kMostCatchUps ||
           !catchUp(pv_security_lock(kLockFile, {kUserFile, kGroupFile}, pv_security_lock::SHARED)))) {
        return false;
      }
      { const pv_session refreshed(current, sessionId); }
      if (storeUnchanged()) return true;
    }
  };
  // What saves cut short left is removed first, while no save runs; a refresh never takes it
  // for a session.
  pv_session_params::removeSaveLeftovers();
  int count = 0;
  bool guestListed = false;
  pv_fileutilities listing;
  listing.findOpen("../sessions", "*");
  std::string name;
  while (listing.findNext(name)) {
    if (name == "." || name == ".." || pv_session_params::isSaveLeftover(name)) continue;
    ++count;
    if (name == kGuestSessionId) {
      guestListed = true;
    } else if (!refreshOne(name)) {
      break;
    }
  }
  listing.findClose();
  if (!filesOnly || guestListed) {
    // The files that a refresh makes (those of the special users, the guest's) are made under
    // the shared lock, from the store as it stands under it, so that no change comes between:
    // a session that a newer change's refresh removed never comes back.
    if (!lock) {
      lock = std::make_unique<pv_security_lock>(kLockFile, std::vector<std::string>{kUserFile, kGroupFile},
                                                pv_security_lock::SHARED);
      if (currentStoreStamp() != current.storeStamp_ && !catchUp(*lock)) lock.reset();
    }
    if (lock && lock->held()) {
      if (!filesOnly) {
        for (const auto& entry : current.users_) {
          // Only the guest and the users of types 0 and 3 to 6 have a fixed session file.
          const pv_user::usertype type = entry.second.getUserType();
          if (entry.first != kGuestId && (type == pv_user::USER_NORMAL || type == pv_user::USER_FENNARY)) continue;
          const pv_session special(current, entry.second);
        }
      }
      const pv_session guest(current, kGuestSessionId);
    }
  }
  errs_.setError(kTraceSessionFiles, count);
  return true;
}

bool pv_security::readCurrentStore() {
  content read;
  std::string stamp;
  if (!readFiles(read, stamp)) return false;
  pending_.clear();
  users_.swap(read.users);
  groups_.swap(read.groups);
  nextUserId_ = read.nextUserId;
  nextGroupId_ = read.nextGroupId;
  usersAsRead_.clear();  // never saved: it needs no record of what it read
  groupsAsRead_.clear();
  storeStamp_ = stamp;
  clearAllErrors();
  return true;
}

}  // namespace halvorn
