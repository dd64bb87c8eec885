#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/pv_errors.h"
#include "security/pv_group.h"
#include "security/pv_security_options.h"
#include "security/pv_security_tasks.h"
#include "security/pv_user.h"

namespace plat {
namespace file {
class SaveSet;
}  // namespace file
}  // namespace plat

namespace halvorn {

class pv_security_lock;

// The server's security store: every user and group, the task catalogue and the security
// options, read at construction from "../config/" (paths relative to the working folder,
// the server's CGI folder). Offers look-ups by name and id, collects the tasks that a user's
// groups permit, and lists the users of the Fennary enterprise server. Nothing is thrown:
// every outcome goes to the error list, which also writes the security log up to the
// options' logging level. Getters hand out copies.
//
// The enterprise account's password for the user list comes from the environment variable
// HALVORN_FENNARY_PASSWORD (a built-in default when unset); it is percent-encoded into the
// request and never logged.
//
// Several stores, in one process or in many server processes, may change users and groups at
// once: each change is also kept as a pending change, and a save takes an exclusive lock on
// "../config/security.lock", reads the two files as they stand, applies the pending changes
// to them and writes both under the lock, so that no store's change is lost. An update is
// applied as what it changed, not as the whole record: of a user, each field that this store
// changed; of a group, its name and the tasks that this store changed, and the members that
// it added or removed. A field or task that another store changed meanwhile keeps that
// store's value. A change that no longer applies (its user or group was deleted, its name or
// id taken meanwhile, or a field or task that it changes was changed to another value by
// another store since this one read it) is dropped and the save fails with 4121 without
// writing; the caller reads the store again to retry. The user and group files and the
// security log are created readable by their owner alone; the lock file follows the owner,
// group and permissions of the user file (the group file without one), so that every account
// that may write the store may lock it.
class pv_security : public pv_errors {
 public:
  pv_security();
  pv_security(const pv_security& other);
  pv_security& operator=(const pv_security& other);
  ~pv_security() override;

  // Exact names (letter case counts); a default user or group (id -1) when there is none.
  pv_user getUser(std::string name);
  pv_group getGroup(std::string name);
  pv_user getUserFromID(int id);
  pv_group getGroupFromID(int id);
  std::vector<int> getAllUserIDs();
  std::vector<int> getAllGroupIDs();
  pv_security_tasks getTasks() const;
  pv_security_options getParvexSecurityOptions() const;
  // Every task of the groups that hold the user, merged; TYPE_GROUPS_USERS tasks get the ids
  // of every member of those groups.
  pv_security_tasks getPermittedTasksForUser(std::string name);
  // The same for the user of id `id`, without looking for the name among all users.
  pv_security_tasks getPermittedTasksForUserID(int id);
  // What the user and group files were (device, inode, size, change and modification times in
  // nanoseconds) when this store read them: a session that took its rights from a store of the
  // same stamp need not read the store again. "" when the files were not read whole under the
  // store's lock, or this store's content has changed since: such a stamp matches nothing.
  std::string getStoreStamp() const { return storeStamp_; }
  // The stamp of the user and group files as they stand now.
  static std::string currentStoreStamp();
  // The user names that the enterprise server lists, in reply order.
  std::vector<std::string> getFennaryUsers();

  // Administration on behalf of the login session `sessionId`: each change must pass the
  // session's rights (task 30 administers users and groups, task 18 lets a user update his
  // own profile) and the rules that protect the special users (ids up to 7) and groups (ids
  // up to 6); it is saved at once and, but for a password change, pushed into the stored
  // sessions. Refusals and audit lines go to the error list and the security log.
  //
  // `id` -1 takes the next free id; the counters move before the other checks, so a refused
  // add still uses up its id.
  bool addNewUser(std::string sessionId, int id, std::string name, std::string password, int64_t passwordExpiry,
                  std::string fullName, std::string emailAddress, pv_user::usertype userType, bool accountEnabled);
  // Also takes the user's id out of every group, so that a later user with that id inherits
  // no group.
  bool deleteUser(std::string sessionId, std::string name);
  bool updateUser(std::string sessionId, pv_user user);
  // The old password, or else a valid session that holds task 30 or belongs to the user.
  bool updatePassword(std::string sessionId, std::string name, std::string oldPassword, std::string newPassword);
  bool addNewGroup(std::string sessionId, int id, std::string name);
  bool deleteGroup(std::string sessionId, std::string name);
  bool updateGroup(std::string sessionId, const pv_group& group);
  // The default users and groups of a new installation, where missing. The default passwords
  // of the administrator and the search automation are settings (HALVORN_ADMIN_PASSWORD,
  // HALVORN_SENTREL_PASSWORD).
  bool createDefaults(std::string sessionId);
  // Refreshes every stored session with the store as it stands (ending those whose user no
  // longer qualifies); unless `filesOnly`, also writes the fixed session files of the special
  // users and the guest session where missing. It reads the files again under the store's
  // shared lock and lets the lock go: requests and other changes go on meanwhile. A session is
  // written or removed under its own lock and only while the store's files still bear the
  // stamp read; the files it makes are made under the shared lock after the same test. So no
  // process writes a session from a store that another has changed meanwhile (a session
  // removed for a deleted or disabled special user never comes back); once the store has
  // moved on, the refresh reads it again and goes on, a few times at most, and then stops: a
  // session that it did not reach is checked against the store when it is next opened.
  // Without the lock or a whole read, no session is written. Its cost grows with the sessions
  // plus the users. Always true.
  bool updateAllSessionFiles(bool filesOnly);

 protected:
  bool loadFromFile();
  // Writes the users and groups under the store's lock; with pending changes, first merges
  // them into the files as they stand (see above).
  bool saveToFile();

  std::map<int, pv_user> users_;
  std::map<int, pv_group> groups_;
  std::unique_ptr<pv_security_tasks> tasks_;
  pv_security_options options_;
  int nextGroupId_ = 1001;
  int nextUserId_ = 1001;

 private:
  // The characters that user and group names may not contain (also the text of 4100/4105).
  static const std::string invalidChars_;

  // A secret setting of the server: the environment variable `variable`, else `fallback`.
  static std::string secretSetting(const char* variable, const char* fallback);
  bool doUpdateUser(pv_user user);
  // Opens the session `sessionId` and requires task 30 of it (4096, 4097); the session's
  // user id (-1 without one) in `userId`, its id in `openedId` when given.
  bool isAdministratorSession(const std::string& sessionId, int& userId, std::string* openedId = nullptr);
  bool isTooShortPassword(const pv_user& user, std::size_t length) const;
  std::string userNamesOf(const std::vector<int>& ids);
  void createDefaultUsers(const std::string& sessionId);
  void createDefaultGroups(const std::string& sessionId);

  // A change of users or groups not yet written: the record as the change left it, and for an
  // update also as this store read it (the base that tells what the update changed).
  struct pending_change {
    enum kind { ADD_USER, UPDATE_USER, DELETE_USER, ADD_GROUP, UPDATE_GROUP, DELETE_GROUP };
    kind what;
    bool automaticId;  // an add that took the next free id, which may move when merged
    pv_user user;
    pv_group group;
    pv_user userBefore;
    pv_group groupBefore;
  };
  // Users and groups with their id counters, as the files or the memory hold them.
  struct content {
    std::map<int, pv_user> users;
    std::map<int, pv_group> groups;
    int nextUserId = 1001;
    int nextGroupId = 1001;
  };

  // The store's stamp, taken while the caller holds the store's lock.
  static std::string stampUnderLock();
  // Reads the user and group files into `into`, with their stamp; the caller holds the lock.
  static bool readFiles(content& into, std::string& stamp);
  // Makes this store the user and group files as they stand, with their stamp, no pending
  // change and an empty error list; false when they could not be read whole. The caller
  // holds the lock.
  bool readCurrentStore();

  void recordUserChange(pending_change::kind what, const pv_user& user, bool automaticId = false);
  void recordGroupChange(pending_change::kind what, const pv_group& group, bool automaticId = false);
  // An update of the stored `current` to `after`; what the caller changed is told against the
  // record as this store read it (below), or `current` when it has none.
  void recordUserUpdate(const pv_user& current, const pv_user& after);
  void recordGroupUpdate(const pv_group& current, const pv_group& after);
  // Follows an add whose automatic id the merge into `merged` moved, in the records as read.
  void followMovedId(const pending_change& add, const content& merged);
  // Reads the files as they stand and applies the pending changes to them; the result
  // becomes the store's content. False when the files cannot be read or a change no longer
  // applies (that change is dropped, the others stay pending).
  bool mergeWithFiles();
  static bool applyChange(const pending_change& change, content& into);
  template <class Items, class Item>
  static bool addInto(Items& items, Item item, bool automaticId, int& nextId);
  // Apply to the stored record of the same id what changed from `before` to `after`, or
  // nothing: false when the record is gone, its new name is another's, or another store
  // changed one of the same fields (or tasks) to another value meanwhile.
  static bool mergeUserUpdate(const pv_user& before, const pv_user& after, std::map<int, pv_user>& users);
  static bool mergeGroupUpdate(const pv_group& before, const pv_group& after, std::map<int, pv_group>& groups);
  // Whether no item but the one of `id` is named `name`.
  template <class Items>
  static bool nameIsFree(Items& items, const std::string& name, int id);
  // The first item of `items` (ascending id) named `name`; the end when there is none.
  template <class Items>
  static auto firstNamed(Items& items, const std::string& name) -> decltype(items.begin()) {
    auto found = items.begin();
    while (found != items.end() && found->second.getName() != name) ++found;
    return found;
  }

  void removeAllUsersFromMemory();
  void removeAllGroupsFromMemory();
  static bool loadUsers(pv_xml_dom_helper& helper, content& into);
  static bool loadGroups(pv_xml_dom_helper& helper, content& into);
  // Under `lock`, the store's, held exclusively.
  // Each writes its file whole and adds its save to `change`, which saveToFile commits once both
  // are written: every lock is checked before the first rename.
  bool saveUsers(const pv_security_lock& lock, plat::file::SaveSet& change);
  bool saveGroups(const pv_security_lock& lock, plat::file::SaveSet& change);
  bool commitChange(const pv_security_lock& lock, plat::file::SaveSet& change);

  std::vector<pending_change> pending_;
  // The users and groups as this store read them from the files, with its own changes and
  // never refreshed by a save's merge. A record that a caller passes to an update was copied
  // from this store either before or after such a refresh; told against these, what the
  // caller did not change either matches the files already or is refused as a conflict, and
  // never reverts another store's change.
  std::map<int, pv_user> usersAsRead_;
  std::map<int, pv_group> groupsAsRead_;
  std::string storeStamp_;
  std::string fennaryUserListUrl() const;
};

}  // namespace halvorn
