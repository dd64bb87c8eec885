#pragma once
// What the security benchmarks share: the task catalogue (task 9 alone) and a store whose
// users and groups a benchmark puts in directly.
#include "security/pv_group.h"
#include "security/pv_security.h"

namespace bench_security {

const char* const kTasksFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mss:security_tasks xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xsi:schemaLocation=\"http://www.halvorn.org/xmlns/schema/parvex_security_1_0"
    " ../config/parvex_security_1_0.xsd\""
    " xmlns:mss=\"http://www.halvorn.org/xmlns/schema/parvex_security_1_0\""
    " majorVersion=\"1\" minorVersion=\"0\"><mss:tasks><mss:task><mss:task_id>9</mss:task_id>"
    "<mss:short_desc>d</mss:short_desc><mss:long_desc>n</mss:long_desc><mss:task_name>ALL_DATABASES"
    "</mss:task_name><mss:type>0</mss:type><mss:values_array><mss:value>true</mss:value></mss:values_array>"
    "</mss:task></mss:tasks></mss:security_tasks>\n";

class BenchStore : public halvorn::pv_security {
 public:
  void put(const halvorn::pv_user& user) { users_[user.getID()] = user; }
  void put(const halvorn::pv_group& group) { groups_[group.getID()] = group; }
  bool save() { return saveToFile(); }
};

}  // namespace bench_security
