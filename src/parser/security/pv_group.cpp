/*
 * Keeps a group's member ids and permitted tasks in step, and reads and writes the group as XML.
 * Member changes only set a stale flag, and getPermittedTasks does the refill before it hands out
 * a copy; replacing or removing tasks and copying a group refill at once. Code that reads
 * `permittedTasks_` directly must therefore heed the flag first.
 */
#include "security/pv_group.h"

#include "security/pv_security_file.h"
#include "xml/pv_xml_dom_helper.h"
#include "xml/pv_xml_text.h"

namespace halvorn {

pv_group::pv_group() = default;

pv_group::pv_group(int id, std::string name) : id_(id), name_(std::move(name)) {}

pv_group::pv_group(const pv_group& other) { copyFrom(other); }

pv_group& pv_group::operator=(const pv_group& other) {
  // The self test is required: copyFrom empties `members_` before it reads the other group's
  // members.
  if (this != &other) copyFrom(other);
  return *this;
}

pv_group::~pv_group() = default;

void pv_group::copyFrom(const pv_group& other) {
  id_ = other.id_;
  name_ = other.name_;
  permittedTasks_ = other.permittedTasks_;
  // The members are taken at once and the member tasks refilled once: refilling after each
  // member would cost the square of the members.
  members_.clear();
  for (int id : other.members_) {
    // The set yields its ids in ascending order, so the end is the right hint and each insert
    // takes constant time on average. Negative ids are dropped, as in addUser.
    if (id >= 0) members_.insert(members_.end(), id);
  }
  updateUsersArrayTasks();
}

// Rewrites the parameters of each group-users task from `members_`, in ascending order: members 7
// and 3 give the parameters 3, 7. It is const so that getPermittedTasks can call it, and works on
// mutable fields.
void pv_group::updateUsersArrayTasks() const {
  memberTasksStale_ = false;
  for (int i = 0; i < permittedTasks_.getNumberOfTasks(); ++i) {
    pv_security_task task = permittedTasks_.getTask(i);
    if (task.getType() != pv_security_task::TYPE_GROUP_USERS) continue;
    // The old parameters go first, or removed members would remain. `task` is a local copy, so the
    // change reaches the list only through updateTask.
    task.clearParams();
    for (int id : members_) task.addLongParam(id);
    permittedTasks_.updateTask(task);
  }
}

pv_security_tasks pv_group::getPermittedTasks() const {
  if (memberTasksStale_) updateUsersArrayTasks();
  return permittedTasks_;
}

void pv_group::setPermittedTasks(const pv_security_tasks& tasks) {
  permittedTasks_ = tasks;
  updateUsersArrayTasks();
}

void pv_group::addPermittedTask(const pv_security_task& task) {
  if (task.getID() < 0) return;
  permittedTasks_.addTask(task);
  if (task.getType() == pv_security_task::TYPE_GROUP_USERS) updateUsersArrayTasks();
}

bool pv_group::removePermittedTask(int taskId) {
  if (!permittedTasks_.removeTask(taskId)) return false;
  updateUsersArrayTasks();
  return true;
}

bool pv_group::isUserInGroup(int userId) const { return members_.count(userId) > 0; }

bool pv_group::addUser(int userId) {
  if (userId < 0 || !members_.insert(userId).second) return false;
  // The flag is set only after a real change, so a refused or repeated id causes no refill.
  memberTasksStale_ = true;
  return true;
}

bool pv_group::deleteUser(int userId) {
  if (members_.erase(userId) == 0) return false;
  memberTasksStale_ = true;
  return true;
}

std::vector<int> pv_group::getAllUserIDs() const { return {members_.begin(), members_.end()}; }

// Fills `group` step by step, so a false return can leave it partly changed. Members are added to
// those already present, so a new group should be passed.
bool readGroup(pv_xml_dom_helper& helper, pv_xml_element element, pv_group& group) {
  std::string text;
  int32_t number = 0;
  if (!pv_security_file::readChildText(helper, element, "mss:group_id", text)) return false;
  group.setID(pv_xml_text::scanInt(text, number) ? number : 0);
  if (!pv_security_file::readChildText(helper, element, "mss:group_name", text)) return false;
  group.setName(text);
  const pv_xml_element users = helper.getChildElement(element, "mss:users", 0);
  if (users.isNull() || !helper.isValid()) return false;
  const int count = helper.countChildElements(users, "mss:user_id");
  for (int i = 0; i < count; ++i) {
    group.addUser(helper.getIntText(helper.getChildElement(users, "mss:user_id", i)));
  }
  const pv_xml_element tasksElement = helper.getChildElement(element, "mss:permitted_tasks", 0);
  if (tasksElement.isNull() || !helper.isValid()) return false;
  pv_security_tasks tasks;
  if (!readSecurityTaskList(helper, tasksElement, tasks)) return false;
  // Setting the tasks after the members replaces whatever member parameters the file held with the
  // ids read above.
  group.setPermittedTasks(tasks);
  return helper.isValid();
}

bool writeGroup(pv_xml_dom_helper& helper, pv_xml_element element, const pv_group& group) {
  pv_security_file::appendTextChild(helper, element, "mss:group_id", pv_xml_text::formatInt(group.getID()));
  pv_security_file::appendTextChild(helper, element, "mss:group_name", group.getName());
  const pv_xml_element users = helper.appendChildElement(element, "mss:users");
  for (int id : group.getAllUserIDs()) {
    pv_security_file::appendTextChild(helper, users, "mss:user_id", pv_xml_text::formatInt(id));
  }
  const pv_xml_element tasks = helper.appendChildElement(element, "mss:permitted_tasks");
  if (!helper.isValid()) return false;
  // getPermittedTasks refills stale tasks first, so the written parameters match the user ids
  // written above.
  if (!writeSecurityTaskList(helper, tasks, group.getPermittedTasks())) return false;
  return helper.isValid();
}

}  // namespace halvorn
