// The security store: reading and writing users and groups, look-ups, permitted tasks and
// the user list of the enterprise server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../peers/peer_process.h"
#include "security/pv_security.h"
#include "security_sandbox.h"

using halvorn::pv_security;
using security_test::document;
using security_test::groupXml;
using security_test::Sandbox;
using security_test::taskXml;
using security_test::userXml;

namespace {

// The store with its protected file operations and id counter opened for the tests.
class TestStore : public pv_security {
 public:
  using pv_security::saveToFile;
  // Gives the tests a read-only view of the counter, so they can check the next id without
  // creating a user.
  int nextUserId() const { return nextUserId_; }
};

// Copies the recorded codes in the holder's own order. The holder counts errors from 1, so the
// loop runs up to and including getNumberOfErrors(), and back() of the result is the last error
// recorded.
std::vector<int> errorCodes(const halvorn::pv_errors& holder) {
  std::vector<int> codes;
  const halvorn::pv_errs* errs = holder.getErrorHandler();
  for (int i = 1; i <= errs->getNumberOfErrors(); ++i) codes.push_back(errs->getErrorNumber(i));
  return codes;
}

// Lets a test ask for one code without fixing its position or how many others were recorded beside
// it.
bool holds(const std::vector<int>& codes, int code) {
  for (int c : codes) {
    if (c == code) return true;
  }
  return false;
}

// The counter is written as given and is not derived from the users, so a test can make the two
// disagree, for example a counter of 1500 beside a user with id 2000.
std::string usersFile(int lastId, const std::string& users) {
  return document("security_users", "<mss:last_userID>" + std::to_string(lastId) + "</mss:last_userID><mss:all_users>" +
                                        users + "</mss:all_users>");
}

std::string groupsFile(int lastId, const std::string& groups) {
  return document("security_groups", "<mss:last_groupID>" + std::to_string(lastId) +
                                         "</mss:last_groupID><mss:all_groups>" + groups + "</mss:all_groups>");
}

// Only the task catalogue is written here. Having no users and no groups must count as a valid
// store, not as a failed read.
TEST(SecurityStore, EmptyFolderGivesAnEmptyValidStore) {
  Sandbox sandbox;
  security_test::writeTaskCatalogue(sandbox);
  pv_security store;
  EXPECT_TRUE(store.isValid()) << store.getLastErrorString();
  EXPECT_EQ(store.getTasks().getNumberOfTasks(), 2);
  EXPECT_TRUE(store.getAllUserIDs().empty());
  EXPECT_TRUE(store.getAllGroupIDs().empty());
  // A look-up that finds nothing still returns an object, and the id -1 marks it as not found. The
  // permitted tasks of such a name are an empty list.
  EXPECT_EQ(store.getUser("nobody").getID(), -1);
  EXPECT_EQ(store.getPermittedTasksForUser("nobody").getNumberOfTasks(), 0);
  // At the default level 3 the trace lines of severity 6 are neither kept nor logged.
  EXPECT_FALSE(holds(errorCodes(store), 4868));
  // The log file is checked as well as the error list, because a trace line could reach one
  // without the other.
  EXPECT_EQ(sandbox.read("logs/security.log").find("4868"), std::string::npos);
}

// Both files list their entries in descending id order, so the ascending results must come from
// the store and not from the order in the file.
TEST(SecurityStore, IdCounterFollowsTheFileAndIdsAscend) {
  Sandbox sandbox;
  security_test::writeTaskCatalogue(sandbox);
  sandbox.write("config/user.xml", usersFile(1500, userXml(2000, "zed") + userXml(1001, "amy")));
  sandbox.write("config/group.xml", groupsFile(1000, groupXml(9, "B", "", "") + groupXml(4, "A", "", "")));
  TestStore store;
  ASSERT_TRUE(store.isValid()) << store.getLastErrorString();
  EXPECT_EQ(store.getAllUserIDs(), (std::vector<int>{1001, 2000}));
  EXPECT_EQ(store.getAllGroupIDs(), (std::vector<int>{4, 9}));
  // The higher of the file's counter and the largest id in use wins: the file says 1500 but user
  // 2000 exists, so the next id is 2001. Going by the counter alone would in time hand out an id
  // that is already taken.
  EXPECT_EQ(store.nextUserId(), 2001);
  EXPECT_EQ(store.getUserFromID(1001).getName(), "amy");
  EXPECT_EQ(store.getGroup("B").getID(), 9);
  // Names are matched with regard to case, so "b" does not find the group "B".
  EXPECT_EQ(store.getGroup("b").getID(), -1);

  ASSERT_TRUE(store.saveToFile());
  // The file holds the last id used, not the next one. The saved value is therefore 2000, neither
  // the 1500 that was read nor 2001.
  EXPECT_NE(sandbox.read("config/user.xml").find("<mss:last_userID>2000</mss:last_userID>"), std::string::npos);
  TestStore reread;
  EXPECT_EQ(reread.getAllUserIDs(), (std::vector<int>{1001, 2000}));
  EXPECT_EQ(reread.getUser("zed").getID(), 2000);
  // The skip ends the test at once, so the schema checks stand last and everything above still
  // runs where xmllint is absent.
  if (!Sandbox::haveXmllint()) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(sandbox.schemaProblems("config/user.xml"), "");
  EXPECT_EQ(sandbox.schemaProblems("config/group.xml"), "");
}

// The second user is bad in two ways that fail at different stages. Text in place of a number
// costs the whole file, so not even user 1001 is kept. The record that ends too early fails only
// when its own turn comes, and by then user 1001 is already in the store.
TEST(SecurityStore, BadSecondUserStopsTheRead) {
  const std::string schemaBreak =
      "<mss:user_data><mss:userID>abc</mss:userID><mss:userName>bad</mss:userName></mss:user_data>";
  const std::string missingType =
      "<mss:user_data><mss:userID>1002</mss:userID><mss:userName>bad</mss:userName><mss:fullName/>"
      "<mss:encryptedPassword/><mss:passwordExpiry>0</mss:passwordExpiry><mss:emailAddress/>"
      "<mss:accountEnabled>true</mss:accountEnabled></mss:user_data>";
  const struct {
    const std::string* second;
    int cause;
    std::vector<int> usersKept;
  } cases[] = {{&schemaBreak, 2049, {}}, {&missingType, 2055, {1001}}};
  for (const auto& c : cases) {
    Sandbox sandbox;
    security_test::writeTaskCatalogue(sandbox);
  security_test::writeTaskCatalogue(sandbox);
    sandbox.write("config/user.xml", usersFile(1000, userXml(1001, "first") + *c.second));
    sandbox.write("config/group.xml", groupsFile(1000, groupXml(1, "Guests", "", "")));
    pv_security store;
    const std::vector<int> codes = errorCodes(store);
    // At least two codes are needed, the cause and the closing 4108. The assertion also protects
    // back() below, which is undefined on an empty vector.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_TRUE(holds(codes, c.cause)) << c.cause;
    EXPECT_EQ(codes.back(), 4108);
    EXPECT_EQ(store.getAllUserIDs(), c.usersKept);
    // The groups file itself holds a good group, so the empty list shows that a failed read of the
    // users leaves the store without groups too.
    EXPECT_TRUE(store.getAllGroupIDs().empty());
  }
}

// The members 2, 2 and -4 come out as just 2. The store stays valid, so such entries are left out
// without failing the file.
TEST(SecurityStore, RepeatedAndNegativeMembersAreDropped) {
  Sandbox sandbox;
  security_test::writeTaskCatalogue(sandbox);
  sandbox.write("config/group.xml",
                groupsFile(1000, groupXml(7, "G", "<mss:user_id>2</mss:user_id><mss:user_id>2</mss:user_id>"
                                                  "<mss:user_id>-4</mss:user_id>", "")));
  pv_security store;
  ASSERT_TRUE(store.isValid()) << store.getLastErrorString();
  EXPECT_EQ(store.getGroupFromID(7).getAllUserIDs(), (std::vector<int>{2}));
}

// User 3 (ann) belongs to groups One and Two, not to Three. Task 9 comes from both groups but is
// counted once, task 12 comes from One, and task 30 stays out because only group Three grants it.
TEST(SecurityStore, PermittedTasksMergeTheUsersGroups) {
  Sandbox sandbox;
  security_test::writeTaskCatalogue(sandbox);
  sandbox.write("config/user.xml", usersFile(1000, userXml(3, "ann") + userXml(4, "ben") + userXml(5, "cid")));
  const std::string database = taskXml(9, "DB", 0, "<mss:value>true</mss:value>");
  const std::string everyone = taskXml(12, "ALL", 12, "");
  sandbox.write("config/group.xml",
                groupsFile(1000, groupXml(1, "One", "<mss:user_id>3</mss:user_id><mss:user_id>4</mss:user_id>",
                                          database + everyone) +
                                     groupXml(2, "Two", "<mss:user_id>3</mss:user_id><mss:user_id>5</mss:user_id>",
                                              database) +
                                     groupXml(3, "Three", "<mss:user_id>4</mss:user_id>", taskXml(30, "ADMIN", 0, ""))));
  pv_security store;
  ASSERT_TRUE(store.isValid()) << store.getLastErrorString();
  const halvorn::pv_security_tasks tasks = store.getPermittedTasksForUser("ann");
  ASSERT_EQ(tasks.getNumberOfTasks(), 2);
  EXPECT_EQ(tasks.getTask(0).getID(), 9);
  EXPECT_TRUE(tasks.isPermitted(9));
  EXPECT_FALSE(tasks.isPermitted(30));
  // Task 12 has no values in the file. Its parameters are filled with the members of all ann's
  // groups: One gives 3 and 4, Two gives 3 and 5, so the result is 3, 4, 5.
  EXPECT_EQ(tasks.getTaskFromID(12).getLongParams(), (std::vector<int32_t>{3, 4, 5}));
}

// The enterprise server's user list, against the loopback peer.
class FennaryUsers : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so no test starts the peer script without
  // its interpreter.
  void SetUp() override {
    if (!export_test::fileExists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  }
  // The environment belongs to the whole process, so a password left set would leak into later
  // tests.
  void TearDown() override { ::unsetenv("HALVORN_FENNARY_PASSWORD"); }

  // Writes an options file that points at the peer, with the trace lines logged.
  static void pointAt(const Sandbox& sandbox, const std::string& url) {
    // The database name reads "db x&y" once the XML is parsed. Its space and ampersand are there
    // to be encoded in the request. Each test writes this file before it constructs its store.
    sandbox.write("config/security_options.xml",
                  document("security_options", "<mss:options><mss:fennaryAppServerURL>" + url +
                                                   "</mss:fennaryAppServerURL><mss:fennaryDatabaseName>db x&amp;y"
                                                   "</mss:fennaryDatabaseName><mss:logLevel>6</mss:logLevel>"
                                                   "</mss:options>"));
  }
};

// A name counts only when a line end follows it, either "\r\n" or a bare "\n". The lines "header"
// and "end" are passed over, while "username=carol" breaks off without a line end and gives no
// name.
TEST_F(FennaryUsers, NamesNeedALineEnd) {
  const struct {
    const char* reply;
    std::vector<std::string> names;
    int lastError;
  } cases[] = {
      {"header\r\nusername=alice\r\nusername=bob\nend", {"alice", "bob"}, 4879},
      {"username=carol", {}, 4374},
  };
  for (const auto& c : cases) {
    Sandbox sandbox;
    security_test::writeTaskCatalogue(sandbox);
  security_test::writeTaskCatalogue(sandbox);
    sandbox.write("logs/reply.txt", c.reply);
    halvorn_test::PeerProcess peer("fennary_peer.py", sandbox.path("logs"), {"--userlist", sandbox.path("logs/reply.txt")});
    // Without a port there is no address to put into the options, so the test stops here.
    ASSERT_GT(peer.port(), 0);
    pointAt(sandbox, peer.baseUrl());
    pv_security store;
    EXPECT_EQ(store.getFennaryUsers(), c.names) << c.reply;
    const std::vector<int> codes = errorCodes(store);
    // Code 4374 belongs to the reply that yields no name, and it must be absent when names were
    // found.
    if (c.lastError == 4374) {
      EXPECT_TRUE(holds(codes, 4374)) << c.reply;
    } else {
      EXPECT_FALSE(holds(codes, 4374)) << c.reply;
    }
  }
}

// The password is made of characters that have a meaning in a URL. Left as they are, "&" would
// start a new parameter and "#" would cut off the rest of the request.
TEST_F(FennaryUsers, RequestEncodesItsValuesAndTheLogMasksThePassword) {
  Sandbox sandbox;
  security_test::writeTaskCatalogue(sandbox);
  ::setenv("HALVORN_FENNARY_PASSWORD", "p&w#d=1 ?+%", 1);
  halvorn_test::PeerProcess peer("fennary_peer.py", sandbox.path("logs"));
  ASSERT_GT(peer.port(), 0);
  pointAt(sandbox, peer.baseUrl());
  pv_security store;
  EXPECT_TRUE(store.getFennaryUsers().empty());
  const std::vector<int> codes = errorCodes(store);
  EXPECT_TRUE(holds(codes, 4373));
  EXPECT_FALSE(holds(codes, 4374));
  // The peer is stopped before its log is read, so the check does not race with its writing.
  peer.stop();
  EXPECT_NE(peer.log().find("REQUEST GET /rc?rc?command=login&page=CheckLoginPV&username=parvex"
                            "&password=p%26w%23d%3D1%20%3F%2B%25&database=db%20x%26y"
                            "&nexturl=rc?command=page&page=CheckLoginPV&action=userlist"),
            std::string::npos)
      << peer.log();
  const std::string log = sandbox.read("logs/security.log");
  EXPECT_NE(log.find("password=***"), std::string::npos) << log;
  // Both the encoded and the plain form are searched for, since masking one of them would still
  // leave the password readable through the other.
  EXPECT_EQ(log.find("p%26w"), std::string::npos);
  EXPECT_EQ(log.find("p&w"), std::string::npos);
}

// With the variable unset, the store falls back on its built-in password. It consists of plain
// letters, so encoding must leave it as it is.
TEST_F(FennaryUsers, DefaultPasswordReachesThePeerUnchanged) {
  Sandbox sandbox;
  security_test::writeTaskCatalogue(sandbox);
  ::unsetenv("HALVORN_FENNARY_PASSWORD");
  sandbox.write("logs/reply.txt", "username=dora\n");
  halvorn_test::PeerProcess peer("fennary_peer.py", sandbox.path("logs"), {"--userlist", sandbox.path("logs/reply.txt")});
  ASSERT_GT(peer.port(), 0);
  pointAt(sandbox, peer.baseUrl());
  pv_security store;
  EXPECT_EQ(store.getFennaryUsers(), (std::vector<std::string>{"dora"}));
  peer.stop();
  EXPECT_NE(peer.log().find("&password=wobnut&database="), std::string::npos) << peer.log();
}

}  // namespace

namespace {

// In the logged text each double quote becomes a single quote, and carriage return and line feed
// become one space each, which is why two spaces follow "forged". The request text therefore
// cannot end its field or begin a new line.
TEST(SecurityLog, RequestTextsCannotForgeLinesOrFields) {
  Sandbox sandbox;
  security_test::writeTaskCatalogue(sandbox);
  sandbox.write("config/security_options.xml",
                document("security_options", "<mss:options><mss:logLevel>6</mss:logLevel></mss:options>"));
  pv_security store;
  // The returned user is of no interest. The call is made for the trace line, which is logged at
  // level 6.
  store.getUser("x\",\"forged\r\n\"y");
  const std::string log = sandbox.read("logs/security.log");
  EXPECT_NE(log.find("getUser('x','forged  'y')"), std::string::npos) << log;
  EXPECT_EQ(log.find("\"forged"), std::string::npos) << log;
}

}  // namespace
