// Every text the security store saves comes back as it was given: a full name, e-mail address,
// group name, task text (a group's database list) or option that is no UTF-8 (it would come back
// as U+FFFD) or holds a control character that no XML file holds (the save would fail) is
// refused where it is given, with its own code and reason; non-ASCII UTF-8, tabs, line breaks
// (LF, CR LF, a lone CR) and DEL come back byte for byte. A save that the XML layer fails keeps
// that layer's reason before 4121.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "security/pv_group.h"
#include "security/pv_login_name.h"
#include "security/pv_reverse_lookup.h"
#include "security/pv_security.h"
#include "security/pv_security_options.h"
#include "security/pv_security_task.h"
#include "security/pv_user.h"
#include "session_fixture.h"

using halvorn::PV_ERR_STORE_TEXT;
using halvorn::pv_group;
using halvorn::pv_security;
using halvorn::pv_user;
using security_test::groupOf;
using security_test::normalUser;
using security_test::Sandbox;
using security_test::StoreBuilder;
using security_test::writeOptions;

namespace {

class StoreTexts : public ::testing::Test {
 protected:
  void SetUp() override
  {
    halvorn::pv_reverse_lookup::setResolver([](const std::string&, std::string&) { return false; });
    writeOptions(true);
    security_test::writeTaskCatalogue(sandbox_, {9, 17, 30});
    StoreBuilder store;
    store.setLastUserId(1000);
    store.put(normalUser(2, "admin", "secret1"));
    store.put(normalUser(1005, "ann", "secret1"));
    store.put(groupOf(2, "Administrators", {2}, {30}));
    store.put(groupOf(1001, "readers", {1005}, {9}));
    ASSERT_TRUE(store.save()) << store.getLastErrorString();
  }
  void TearDown() override { halvorn::pv_reverse_lookup::setResolver(nullptr); }

  Sandbox sandbox_;
};

// The store's own lists, to put a text in that no operation takes.
class OpenStore : public pv_security {
 public:
  void setFullName(int id, const std::string& fullName)
  {
    users_.at(id).setFullName(fullName);
  }
  bool save() { return saveToFile(); }
};

const struct TextCase {
  const char* label;
  std::string text;
  const char* reason;
} kRefused[] = {
    {"Latin-1", std::string("Ren\xe9") + "e", "UTF-8"},
    {"encoded surrogate", std::string("a\xed\xa0\x80z"), "UTF-8"},
    {"cut sequence", std::string("caf\xc3"), "UTF-8"},
    {"control", std::string("A\x01") + "BC", "control"},
    {"unit separator", std::string("A\x1f") + "BC", "control"},
    {"U+FFFF", std::string("non\xef\xbf\xbf"), "U+FFFF"},
};

}  // namespace

TEST_F(StoreTexts, AFullNameOrAddressThatWouldNotComeBackIsRefusedAtTheAdd)
{
  for (const TextCase& c : kRefused) {
    SCOPED_TRACE(c.label);
    for (const bool asFullName : {true, false}) {
      pv_security store;
      const std::string fullName = asFullName ? c.text : "Plain Name";
      const std::string address = asFullName ? "plain@example.org" : c.text;
      EXPECT_FALSE(store.addNewUser("", -1, "newuser", "secret1", 0, fullName, address, pv_user::USER_NORMAL, true));
      EXPECT_EQ(store.getLastError(), PV_ERR_STORE_TEXT);
      const std::string message = store.getLastErrorString();
      EXPECT_NE(message.find(asFullName ? "full name" : "e-mail address"), std::string::npos) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
      EXPECT_EQ(pv_security().getUser("newuser").getID(), -1);
    }
  }
}

TEST_F(StoreTexts, AnUpdateToSuchATextIsRefusedAndTheStoredOneKept)
{
  for (const TextCase& c : kRefused) {
    SCOPED_TRACE(c.label);
    pv_security store;
    pv_user ann = store.getUser("ann");
    ann.setFullName(c.text);
    EXPECT_FALSE(store.updateUser("", ann));
    EXPECT_EQ(store.getLastError(), PV_ERR_STORE_TEXT);
    ann = store.getUser("ann");
    ann.setEmailAddress(c.text);
    EXPECT_FALSE(store.updateUser("", ann));
    EXPECT_EQ(store.getLastError(), PV_ERR_STORE_TEXT);
    const pv_user stored = pv_security().getUser("ann");
    EXPECT_EQ(stored.getFullName(), "ann full");
    EXPECT_EQ(stored.getEmailAddress(), "ann@example.org");
  }
}

TEST_F(StoreTexts, AGroupNameThatWouldNotComeBackIsRefused)
{
  for (const TextCase& c : kRefused) {
    SCOPED_TRACE(c.label);
    pv_security store;
    const std::string name = "Caf" + c.text;
    EXPECT_FALSE(store.addNewGroup("", -1, name));
    EXPECT_EQ(store.getLastError(), PV_ERR_STORE_TEXT);
    EXPECT_NE(store.getLastErrorString().find("group name"), std::string::npos) << store.getLastErrorString();
    EXPECT_EQ(pv_security().getGroup(name).getID(), -1);
    pv_group readers = store.getGroup("readers");
    readers.setName(name);
    EXPECT_FALSE(store.updateGroup("", readers));
    EXPECT_EQ(store.getLastError(), PV_ERR_STORE_TEXT);
    EXPECT_EQ(pv_security().getGroup("readers").getID(), 1001);
  }
}

// Full names, addresses and group names in any script come back as the same bytes.
TEST_F(StoreTexts, NonAsciiTextComesBackByteForByte)
{
  const std::string fullName = "Ren\xc3\xa9" "e M\xc3\xbcller \xe6\x9d\x8e \xf0\x9f\x94\xac";
  const std::string address = "ren\xc3\xa9" "e@example.org";
  const std::string group = "Caf\xc3\xa9";
  {
    pv_security store;
    ASSERT_TRUE(store.addNewUser("", -1, "renee", "secret1", 0, fullName, address, pv_user::USER_NORMAL, true))
        << store.getLastErrorString();
    ASSERT_TRUE(store.addNewGroup("", -1, group)) << store.getLastErrorString();
    pv_user ann = store.getUser("ann");
    ann.setFullName(fullName + " 2");
    ASSERT_TRUE(store.updateUser("", ann)) << store.getLastErrorString();
  }
  pv_security reread;
  EXPECT_EQ(reread.getUser("renee").getFullName(), fullName);
  EXPECT_EQ(reread.getUser("renee").getEmailAddress(), address);
  EXPECT_EQ(reread.getUser("ann").getFullName(), fullName + " 2");
  EXPECT_NE(reread.getGroup(group).getID(), -1);
}

// The controls an XML file keeps (as the store saved them before such texts were refused).
const struct {
  const char* label;
  std::string text;
} kKept[] = {
    {"tab", "Ann\tLee"},
    {"line feed at the end", "Ann Lee\n"},
    {"CR LF", "Ann\r\nLee"},
    {"lone CR", "Ann\rLee"},
    {"DEL", "Ann\x7fLee"},
    {"all of them", "\tAnn\r\n\rLee \x7f\n"},
};

TEST_F(StoreTexts, TabsLineBreaksAndDelComeBackByteForByte)
{
  int n = 0;
  for (const auto& c : kKept) {
    SCOPED_TRACE(c.label);
    const std::string user = "kept" + std::to_string(++n);
    std::string group = "Team" + c.text;  // a blank is no character of a group name
    group.erase(std::remove(group.begin(), group.end(), ' '), group.end());
    {
      pv_security store;
      ASSERT_TRUE(store.addNewUser("", -1, user, "secret1", 0, c.text, c.text + "@example.org", pv_user::USER_NORMAL,
                                   true))
          << store.getLastErrorString();
      pv_user ann = store.getUser("ann");
      ann.setFullName("Ann " + c.text);
      ASSERT_TRUE(store.updateUser("", ann)) << store.getLastErrorString();
      ASSERT_TRUE(store.addNewGroup("", -1, group)) << store.getLastErrorString();
    }
    pv_security reread;
    EXPECT_EQ(reread.getUser(user).getFullName(), c.text);
    EXPECT_EQ(reread.getUser(user).getEmailAddress(), c.text + "@example.org");
    EXPECT_EQ(reread.getUser("ann").getFullName(), "Ann " + c.text);
    EXPECT_NE(reread.getGroup(group).getID(), -1);
  }
}

// A group's database list (task 10) naming a database in bytes that are no UTF-8: never saved as
// U+FFFD with success. The update is refused with the reason and the group keeps its list, so
// no member is left free to search a database the administrator meant to exclude.
TEST_F(StoreTexts, ADatabaseListThatWouldNotComeBackIsRefused)
{
  const std::string excluded = std::string("Caf\xe9") + "DB";
  pv_security store;
  pv_group readers = store.getGroup("readers");
  halvorn::pv_security_task list;
  list.setID(10);
  list.setType(halvorn::pv_security_task::TYPE_STRING_LIST);
  ASSERT_TRUE(list.addStringParam("OtherDB"));
  ASSERT_TRUE(list.addStringParam(excluded));
  readers.addPermittedTask(list);
  const bool updated = store.updateGroup("", readers);
  const bool permitted = pv_security().getPermittedTasksForUser("ann").isFastaPermitted(excluded);
  EXPECT_FALSE(updated && permitted) << "the update succeeded and the excluded database is searchable";
  EXPECT_FALSE(updated);
  EXPECT_EQ(store.getLastError(), PV_ERR_STORE_TEXT);
  const std::string message = store.getLastErrorString();
  EXPECT_NE(message.find("task 10"), std::string::npos) << message;
  EXPECT_NE(message.find("UTF-8"), std::string::npos) << message;
  const halvorn::pv_security_tasks stored = pv_security().getGroup("readers").getPermittedTasks();
  EXPECT_EQ(stored.getTaskFromID(10).getID(), -1);
  // A list the file keeps is taken, and excludes what it names.
  list.clearParams();
  ASSERT_TRUE(list.addStringParam("Caf\xc3\xa9" "DB"));
  readers = store.getGroup("readers");
  readers.addPermittedTask(list);
  ASSERT_TRUE(store.updateGroup("", readers)) << store.getLastErrorString();
  const halvorn::pv_security_tasks kept = pv_security().getPermittedTasksForUser("ann");
  EXPECT_FALSE(kept.isFastaPermitted("Caf\xc3\xa9" "DB"));
  EXPECT_TRUE(kept.isFastaPermitted("OtherDB"));
}

// The options' text setters: a text the options file would not give back is refused with the
// reason and nothing changes; one it keeps (a tab) comes back as given.
TEST_F(StoreTexts, AnOptionTextThatWouldNotComeBackIsRefused)
{
  using Setter = void (halvorn::pv_security_options::*)(std::string);
  using Getter = std::string (halvorn::pv_security_options::*)() const;
  const struct {
    const char* label;
    Setter set;
    Getter get;
  } options[] = {
      {"URL", &halvorn::pv_security_options::setFennaryAppServerURL, &halvorn::pv_security_options::getFennaryAppServerURL},
      {"database", &halvorn::pv_security_options::setFennaryDatabaseName,
       &halvorn::pv_security_options::getFennaryDatabaseName},
      {"server", &halvorn::pv_security_options::setFennaryOracleServerName,
       &halvorn::pv_security_options::getFennaryOracleServerName},
  };
  for (const auto& option : options) {
    SCOPED_TRACE(option.label);
    halvorn::pv_security_options changed;
    const std::string before = (changed.*option.get)();
    (changed.*option.set)(std::string("Caf\xe9"));
    EXPECT_EQ(changed.getLastError(), PV_ERR_STORE_TEXT);
    EXPECT_EQ((changed.*option.get)(), before);
    EXPECT_EQ((halvorn::pv_security_options().*option.get)(), before);
    (changed.*option.set)(std::string("a\tb"));
    EXPECT_EQ((halvorn::pv_security_options().*option.get)(), "a\tb");
  }
  halvorn::pv_security_options named;
  const std::string logFile = named.getLogFileName();
  named.setLogFileName("../logs/caf\xe9.log");
  EXPECT_EQ(named.getLastError(), PV_ERR_STORE_TEXT);
  EXPECT_EQ(named.getLogFileName(), logFile);
}

// A text that reached the store by another road (here put in directly) and fails the save:
// the XML layer's reason stands before 4121.
TEST_F(StoreTexts, AFailedSaveKeepsTheXmlLayersReason)
{
  OpenStore store;
  store.setFullName(1005, std::string("A\x01") + "BC");
  store.clearAllErrors();
  EXPECT_FALSE(store.save());
  const halvorn::pv_errs* errs = store.getErrorHandler();
  ASSERT_GE(errs->getNumberOfErrors(), 2);
  EXPECT_EQ(errs->getErrorNumber(errs->getNumberOfErrors()), 4121);
  EXPECT_NE(errs->getErrorNumber(errs->getNumberOfErrors() - 1), 4121);
}
