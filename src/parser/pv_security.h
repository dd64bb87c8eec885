#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pv_errors.h"
#include "pv_group.h"
#include "pv_security_options.h"
#include "pv_security_tasks.h"
#include "pv_user.h"

namespace halvorn {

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
  // The user names that the enterprise server lists, in reply order.
  std::vector<std::string> getFennaryUsers();

 protected:
  bool loadFromFile();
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

  void removeAllUsersFromMemory();
  void removeAllGroupsFromMemory();
  bool loadUsers(pv_xml_dom_helper& helper);
  bool loadGroups(pv_xml_dom_helper& helper);
  bool saveUsers();
  bool saveGroups();
  std::string fennaryUserListUrl() const;
};

}  // namespace halvorn
