#pragma once

#include <set>
#include <string>
#include <vector>

#include "security/pv_security_tasks.h"

namespace halvorn {

// One group of the server security: its member users and the tasks it permits. Every
// TYPE_GROUP_USERS task of the group holds exactly the member ids as its long parameters, as
// every reader of the tasks sees them. A change of members only marks those tasks for a refill,
// which the next reader does once, so that adding or removing n members one by one costs time
// linear in n and not its square.
class pv_group {
 public:
  pv_group();
  pv_group(int id, std::string name);
  pv_group(const pv_group& other);
  pv_group& operator=(const pv_group& other);
  virtual ~pv_group();

  int getID() const { return id_; }
  void setID(int id) { id_ = id; }
  std::string getName() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  pv_security_tasks getPermittedTasks() const;
  void setPermittedTasks(const pv_security_tasks& tasks);
  // Nothing for a negative id; a known id is merged.
  void addPermittedTask(const pv_security_task& task);
  bool removePermittedTask(int taskId);

  bool isUserInGroup(int userId) const;
  // False for a negative id or one already present.
  bool addUser(int userId);
  bool deleteUser(int userId);
  std::vector<int> getAllUserIDs() const;

 private:
  void copyFrom(const pv_group& other);
  void updateUsersArrayTasks() const;

  int id_ = -1;
  // The member tasks are refilled on reading when `memberTasksStale_`.
  mutable pv_security_tasks permittedTasks_;
  mutable bool memberTasksStale_ = false;
  std::string name_;
  std::set<int> members_;
};

// The group as the content of a "mss:group_data" element.
bool readGroup(pv_xml_dom_helper& helper, pv_xml_element element, pv_group& group);
bool writeGroup(pv_xml_dom_helper& helper, pv_xml_element element, const pv_group& group);

}  // namespace halvorn
