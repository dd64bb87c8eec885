// Security tasks: permission rules, parameter texts, merging and the tasks file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "security/pv_security_task.h"
#include "security/pv_security_tasks.h"
#include "security_sandbox.h"

using halvorn::pv_security_task;
using halvorn::pv_security_tasks;
using security_test::Sandbox;

namespace {

// The type has to be set before the parameters, because setParams splits the text by the type in
// force: "a, b" is one value for TYPE_STRING and two for TYPE_STRING_LIST.
pv_security_task makeTask(int id, pv_security_task::paramType type, const std::string& params,
                          const std::string& name = "") {
  pv_security_task task;
  task.setID(id);
  task.setType(type);
  task.setConstantName(name);
  task.setParams(params);
  return task;
}

// Limits include their own value: a maximum of 100 allows 100 and refuses 101. A TYPE_BOOL task
// carries no number to compare with, so a question about a number is refused.
TEST(SecurityTask, PermitsByTypeAndValue) {
  const struct {
    pv_security_task::paramType type;
    const char* params;
    int32_t value;
    bool permitted;
  } longCases[] = {
      {pv_security_task::TYPE_LONG_MAX, "100", 100, true},
      {pv_security_task::TYPE_LONG_MAX, "100", 101, false},
      {pv_security_task::TYPE_LONG_MIN, "100", 99, false},
      {pv_security_task::TYPE_LONG_EQUAL, "7", 7, true},
      {pv_security_task::TYPE_LONG_LIST, "1, 5", 5, true},
      {pv_security_task::TYPE_LONG_LIST, "1, 5", 4, false},
      {pv_security_task::TYPE_BOOL, "", 0, false},
  };
  for (const auto& c : longCases) {
    EXPECT_EQ(makeTask(1, c.type, c.params).isPermitted_long(c.value), c.permitted) << c.type << " " << c.value;
  }
  // A maximum without a parameter refuses even 0, so a missing limit denies and is not taken as a
  // limit of zero.
  pv_security_task empty;
  empty.setType(pv_security_task::TYPE_LONG_MAX);
  EXPECT_FALSE(empty.isPermitted_long(0));

  const pv_security_task plain;
  // A default-constructed task answers yes to the question without a value, but no to one about a
  // string, even an empty one.
  EXPECT_TRUE(plain.isPermitted());
  EXPECT_FALSE(plain.isPermitted_string(""));
  // The reverse holds too: a task with a limit refuses a question that brings no value to measure.
  EXPECT_FALSE(makeTask(1, pv_security_task::TYPE_DOUBLE_MAX, "1.5").isPermitted());
  // 0.0 / 0.0 gives NaN, for which every ordering comparison is false. A check written as "not
  // greater than the maximum" would let it through, so the form of the comparison matters.
  EXPECT_FALSE(makeTask(1, pv_security_task::TYPE_DOUBLE_MAX, "1.5").isPermitted_double(0.0 / 0.0));
  EXPECT_TRUE(makeTask(1, pv_security_task::TYPE_DOUBLE_MIN, "1.5").isPermitted_double(1.5));
}

TEST(SecurityTask, ParameterTextsFollowTheType) {
  // Commas and spaces both separate, the empty piece between the two commas is dropped, the second
  // 3 is merged with the first, and the rest is sorted.
  const pv_security_task list = makeTask(1, pv_security_task::TYPE_LONG_LIST, "3, 1,,2 3");
  EXPECT_EQ(list.getAllParamsAsString(), "1, 2, 3");
  // For a single string the separators are part of the value, so the comma and the space survive.
  const pv_security_task text = makeTask(1, pv_security_task::TYPE_STRING, "a, b");
  EXPECT_EQ(text.getStringParams(), (std::vector<std::string>{"a, b"}));
  const pv_security_task texts = makeTask(1, pv_security_task::TYPE_STRING_LIST, "a, b");
  EXPECT_EQ(texts.getStringParams(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(makeTask(1, pv_security_task::TYPE_DOUBLE_LIST, "0.5 2").getAllParamsAsString(), "0.5, 2");

  pv_security_task single = makeTask(1, pv_security_task::TYPE_LONG_EQUAL, "4");
  // A type with a single value replaces its parameter, so 9 takes the place of 4 and is not added
  // beside it.
  EXPECT_TRUE(single.addLongParam(9));
  EXPECT_EQ(single.getLongParams(), (std::vector<int32_t>{9}));
  pv_security_task numbers = makeTask(1, pv_security_task::TYPE_LONG_LIST, "");
  // A parameter of the wrong kind is refused and leaves nothing behind in the string list.
  EXPECT_FALSE(numbers.addStringParam("x"));
  EXPECT_TRUE(numbers.getStringParams().empty());
}

// getTask takes a position in ascending id order, not an id and not the order of adding: 30, 9, 17
// are visited as 9, 17, 30.
TEST(SecurityTasks, VisitsTasksInIdOrder) {
  pv_security_tasks tasks;
  for (int id : {30, 9, 17}) EXPECT_TRUE(tasks.addTask(makeTask(id, pv_security_task::TYPE_BOOL, "")));
  EXPECT_FALSE(tasks.addTask(makeTask(-1, pv_security_task::TYPE_BOOL, "")));
  // Adding an id that is already present succeeds but merges with the stored task, so the count
  // stays at 3.
  EXPECT_TRUE(tasks.addTask(makeTask(9, pv_security_task::TYPE_BOOL, "")));
  ASSERT_EQ(tasks.getNumberOfTasks(), 3);
  EXPECT_EQ(tasks.getTask(0).getID(), 9);
  EXPECT_EQ(tasks.getTask(1).getID(), 17);
  EXPECT_EQ(tasks.getTask(2).getID(), 30);
  // A position outside the list, on either side, gives a task with id -1, so callers can test the
  // id to detect it.
  EXPECT_EQ(tasks.getTask(3).getID(), -1);
  EXPECT_EQ(tasks.getTask(-1).getID(), -1);
}

// The wider permission wins: the larger of two maxima and the smaller of two minima. For lists
// only the first added value joins, after sorting: "b a" is held as a, b, so x gains a but not b,
// and 1 gains 2 from "3 2" but not 3.
TEST(SecurityTasks, MergesTheFirstParameterByTheAddedType) {
  const struct {
    pv_security_task::paramType type;
    const char* stored;
    const char* added;
    const char* merged;
  } cases[] = {
      {pv_security_task::TYPE_LONG_MAX, "50", "80", "80"},
      {pv_security_task::TYPE_LONG_MAX, "50", "30", "50"},
      {pv_security_task::TYPE_LONG_MIN, "50", "80", "50"},
      {pv_security_task::TYPE_LONG_MIN, "50", "30", "30"},
      {pv_security_task::TYPE_DOUBLE_MAX, "0.5", "0.25", "0.5"},
      {pv_security_task::TYPE_STRING_LIST, "x", "b a", "a, x"},
      {pv_security_task::TYPE_LONG_LIST, "1", "3 2", "1, 2"},
  };
  for (const auto& c : cases) {
    pv_security_tasks tasks;
    tasks.addTask(makeTask(20, c.type, c.stored));
    // The second task has the same id, so this call takes the merge path instead of storing a new
    // entry.
    EXPECT_TRUE(tasks.addTask(makeTask(20, c.type, c.added)));
    EXPECT_EQ(tasks.getTaskFromID(20).getAllParamsAsString(), c.merged) << c.type << " " << c.added;
  }
}

// Task 10's list changes its meaning with the presence of task 9, so neither task can be judged
// alone. With neither of them present, nothing is permitted.
TEST(SecurityTasks, FastaPermissionUsesTasksNineAndTen) {
  const struct {
    bool task9;
    bool task10;
    const char* database;
    bool permitted;
  } cases[] = {
      {true, false, "SwissProt", true},   // task 9 alone: every database
      {true, true, "SwissProt", false},   // task 10 lists the excluded ones
      {true, true, "NCBInr", true},
      {false, true, "SwissProt", true},   // task 10 alone lists the allowed ones
      {false, true, "NCBInr", false},
      {false, false, "SwissProt", false},
  };
  for (const auto& c : cases) {
    pv_security_tasks tasks;
    if (c.task9) tasks.addTask(makeTask(9, pv_security_task::TYPE_BOOL, ""));
    // The list holds just this one name, so "NCBInr" in the table stands for a database that is
    // not listed.
    if (c.task10) tasks.addTask(makeTask(10, pv_security_task::TYPE_STRING_LIST, "SwissProt"));
    EXPECT_EQ(tasks.isFastaPermitted(c.database), c.permitted) << c.task9 << c.task10 << c.database;
  }
}

// The object is the newer state and the argument the older one, so swapping them would turn
// "Deleted" into "Added". Task 3 is equal in both and is not mentioned.
TEST(SecurityTasks, DescribesDifferences) {
  pv_security_tasks earlier;
  earlier.addTask(makeTask(1, pv_security_task::TYPE_BOOL, "", "A"));
  earlier.addTask(makeTask(3, pv_security_task::TYPE_LONG_MAX, "1", "C"));
  pv_security_tasks later;
  later.addTask(makeTask(2, pv_security_task::TYPE_BOOL, "", "B"));
  later.addTask(makeTask(3, pv_security_task::TYPE_LONG_MAX, "1", "C"));
  EXPECT_EQ(later.getDiffsAsText(earlier), "Deleted task 'A', Added task 'B'");
  EXPECT_EQ(later.getDiffsAsText(later), "");

  pv_security_tasks before;
  before.addTask(makeTask(4, pv_security_task::TYPE_LONG_MAX, "1", "A"));
  pv_security_tasks after;
  after.addTask(makeTask(4, pv_security_task::TYPE_LONG_MAX, "2", "A"));
  // The text is compared letter for letter, so a change to the wording of the message has to be
  // made here as well.
  EXPECT_EQ(after.getDiffsAsText(before), "Task 'A' paramaters changed from '1' to '2'");
}

// Only the TYPE_GROUPS_USERS task takes over the given ids, in ascending order. The ordinary
// number list of task 6 must keep its 8.
TEST(SecurityTasks, GroupsUsersTasksGetEveryId) {
  pv_security_tasks tasks;
  tasks.addTask(makeTask(5, pv_security_task::TYPE_GROUPS_USERS, ""));
  tasks.addTask(makeTask(6, pv_security_task::TYPE_LONG_LIST, "8"));
  tasks.updateAllUsersTasks({3, 1});
  EXPECT_EQ(tasks.getTaskFromID(5).getLongParams(), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(tasks.getTaskFromID(6).getLongParams(), (std::vector<int32_t>{8}));
}

// A file with no tasks at all counts as a failed load, not as a valid empty list.
TEST(SecurityTasksFile, EmptyTaskListFailsToLoad) {
  Sandbox sandbox;
  sandbox.write("config/security_tasks.xml", security_test::document("security_tasks", "<mss:tasks/>"));
  pv_security_tasks tasks("../config/security_tasks.xml");
  EXPECT_EQ(tasks.getLastError(), 4108);
  EXPECT_EQ(tasks.getNumberOfTasks(), 0);
}

// Read through a float, 0.1 would become about 0.1000000015, and an exact comparison with the
// double 0.1 would fail.
TEST(SecurityTasksFile, RealValuesKeepDoublePrecision) {
  Sandbox sandbox;
  sandbox.write("config/security_tasks.xml",
                security_test::document("security_tasks", "<mss:tasks>" +
                                                              security_test::taskXml(5, "E", 5, "<mss:value>0.1</mss:value>") +
                                                              security_test::taskXml(6, "M", 6, "<mss:value>0.1</mss:value>") +
                                                              "</mss:tasks>"));
  pv_security_tasks tasks("../config/security_tasks.xml");
  ASSERT_TRUE(tasks.isValid()) << tasks.getLastErrorString();
  EXPECT_TRUE(tasks.isPermitted_double(5, 0.1));
  EXPECT_TRUE(tasks.isPermitted_double(6, 0.1));
  // This value lies only 0.00000001 above the limit, so a comparison with a wider tolerance would
  // wrongly accept it.
  EXPECT_FALSE(tasks.isPermitted_double(6, 0.10000001));
}

// The tasks cover a plain permission, a number, reals, strings and a type whose parameters are
// left empty, since each kind of value has to survive both writing and reading.
TEST(SecurityTasksFile, SaveThenLoadGivesAnEqualList) {
  Sandbox sandbox;
  pv_security_tasks tasks;
  tasks.addTask(makeTask(1, pv_security_task::TYPE_BOOL, "", "PLAIN"));
  tasks.addTask(makeTask(2, pv_security_task::TYPE_LONG_MAX, "100", "MAX"));
  tasks.addTask(makeTask(3, pv_security_task::TYPE_DOUBLE_LIST, "0.5, 1.25", "REALS"));
  tasks.addTask(makeTask(4, pv_security_task::TYPE_STRING_LIST, "a b", "TEXTS"));
  tasks.addTask(makeTask(5, pv_security_task::TYPE_GROUP_USERS, "", "MEMBERS"));
  ASSERT_TRUE(tasks.saveToFile("../config/security_tasks.xml")) << tasks.getLastErrorString();
  // Reals are written with six decimals. 0.5 and 1.25 fit into that exactly, so the comparison
  // after loading can demand equal lists.
  EXPECT_NE(sandbox.read("config/security_tasks.xml").find("<mss:value>0.500000</mss:value>"), std::string::npos);

  pv_security_tasks loaded("../config/security_tasks.xml");
  ASSERT_TRUE(loaded.isValid()) << loaded.getLastErrorString();
  ASSERT_EQ(loaded.getNumberOfTasks(), tasks.getNumberOfTasks());
  EXPECT_EQ(loaded.getDiffsAsText(tasks), "");
  for (int i = 0; i < tasks.getNumberOfTasks(); ++i) {
    // Type and name are compared one by one, because an empty difference text is not relied on to
    // cover them.
    EXPECT_EQ(loaded.getTask(i).getType(), tasks.getTask(i).getType());
    EXPECT_EQ(loaded.getTask(i).getConstantName(), tasks.getTask(i).getConstantName());
  }
  if (!Sandbox::haveXmllint()) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(sandbox.schemaProblems("config/security_tasks.xml"), "");
}

// The record ends after its type, with no element for values. One such task makes the whole load
// invalid; it is not just left out.
TEST(SecurityTasksFile, TaskWithoutValuesFailsToRead) {
  Sandbox sandbox;
  const std::string task =
      "<mss:task><mss:task_id>1</mss:task_id><mss:short_desc/><mss:long_desc/><mss:task_name>A</mss:task_name>"
      "<mss:type>0</mss:type></mss:task>";
  sandbox.write("config/security_tasks.xml", security_test::document("security_tasks", "<mss:tasks>" + task + "</mss:tasks>"));
  pv_security_tasks tasks("../config/security_tasks.xml");
  EXPECT_FALSE(tasks.isValid());
  EXPECT_EQ(tasks.getLastError(), 4108);
}

// A tasks file the caller names outside any store (an export beside a program that has no
// "../config" folder) is saved and read back: only a file of the store's own folder needs the
// store's lock.
TEST(SecurityTasksFile, AFileOutsideAStoreIsSavedAndReadBack) {
  halvorn_test::TempFolder folder;
  // The working folder is made inside a fresh folder with no "config" beside it, so "../config"
  // does not exist while the file is being saved.
  std::filesystem::create_directories(folder.file("work"));
  char here[4096];
  // The current folder belongs to the whole process, so it is remembered here and restored below.
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir(folder.file("work").c_str()), 0);
  pv_security_tasks tasks;
  tasks.addTask(makeTask(2, pv_security_task::TYPE_LONG_MAX, "100", "MAX"));
  const std::string file = folder.file("exported_tasks.xml");
  // The result and the error text are kept and checked only after the change back. A failing
  // ASSERT returns at once and would leave the later tests running in the temporary folder.
  const bool saved = tasks.saveToFile(file.c_str());
  const std::string errors = tasks.getLastErrorString();
  ASSERT_EQ(::chdir(here), 0);
  ASSERT_TRUE(saved) << errors;
  // Read back by a store's reader, whose schema lies in its "../config" folder.
  Sandbox sandbox;
  // The exported text is copied unchanged into the sandbox, so the load below reads exactly what
  // was saved outside a store.
  sandbox.write("config/security_tasks.xml", halvorn_test::TempFolder::read(file));
  pv_security_tasks loaded("../config/security_tasks.xml");
  ASSERT_TRUE(loaded.isValid()) << loaded.getLastErrorString();
  EXPECT_EQ(loaded.getDiffsAsText(tasks), "");
}

}  // namespace
