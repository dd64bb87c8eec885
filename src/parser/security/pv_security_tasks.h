#pragma once

#include <map>
#include <set>
#include <string>

#include "core/pv_errors.h"
#include "security/pv_security_task.h"

namespace halvorn {

// A list of security tasks keyed by id, visited in ascending id: the server's task catalogue
// ("../config/security_tasks.xml"), the tasks that one group permits, or the tasks that a
// user may perform, merged from all his groups. Adding a task whose id is already there
// merges its first parameter into the stored task by the rules of the added task's type;
// those rules decide how the permissions of several groups combine.
class pv_security_tasks : public pv_errors {
 public:
  pv_security_tasks();
  explicit pv_security_tasks(const char* fileName);
  // A fresh error list; the tasks are copied.
  pv_security_tasks(const pv_security_tasks& other);
  // Replaces the tasks; the error list stays.
  pv_security_tasks& operator=(const pv_security_tasks& other);
  ~pv_security_tasks() override;

  int getNumberOfTasks() const;
  // A default task when `position` is outside the list.
  pv_security_task getTask(int position) const;
  pv_security_task getTaskFromID(int id) const;
  // False for a negative id; a known id is merged, true whether or not anything changed.
  bool addTask(const pv_security_task& task);
  pv_security_tasks& operator+=(const pv_security_tasks& other);
  bool updateTask(const pv_security_task& task);
  bool removeTask(int id);
  void removeAllTasks();

  bool isPermitted(int id) const;
  bool isPermitted_long(int id, int32_t value) const;
  bool isPermitted_double(int id, double value) const;
  bool isPermitted_string(int id, std::string value) const;
  // With task 9 permitted, task 10 lists the excluded databases; without it, the allowed ones.
  bool isFastaPermitted(std::string databaseName) const;

  // How this list differs from `earlier`, for the security log.
  std::string getDiffsAsText(const pv_security_tasks& earlier) const;
  // Gives every TYPE_GROUPS_USERS task each of the ids as a further long parameter.
  void updateAllUsersTasks(const std::set<int>& userIds);

  bool loadFromFile(const char* fileName);
  bool saveToFile(const char* fileName);

 private:
  void copyFrom(const pv_security_tasks& other);

  std::map<int, pv_security_task> tasks_;
};

// The element form of a list (one "mss:task" child per task of id 0 or more, ascending), as
// the tasks file, the group file and the session files hold it. The read replaces the list.
bool readSecurityTaskList(pv_xml_dom_helper& helper, pv_xml_element container, pv_security_tasks& tasks);
bool writeSecurityTaskList(pv_xml_dom_helper& helper, pv_xml_element container, const pv_security_tasks& tasks);

}  // namespace halvorn
