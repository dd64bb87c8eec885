// Every text the security store saves comes back as it was given: a full name, e-mail address or
// group name that is no UTF-8 (it would come back as U+FFFD) or holds a control character (the
// save would fail) is refused where it is given, with its own code and reason; non-ASCII UTF-8
// comes back byte for byte. A save that the XML layer fails keeps that layer's reason before 4121.
#include <gtest/gtest.h>

#include <string>

#include "security/pv_group.h"
#include "security/pv_login_name.h"
#include "security/pv_reverse_lookup.h"
#include "security/pv_security.h"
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
    {"line feed", "two\nlines", "control"},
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
