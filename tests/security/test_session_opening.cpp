// Opening the session of a request: cookie, command line, security off, time-out, address
// check, the special sessions and the checks that keep a request out of a session that is
// not its own.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>

#include "security/pv_reverse_lookup.h"
#include "security/pv_session.h"
#include "session_fixture.h"

using halvorn::pv_reverse_lookup;
using halvorn::pv_session;
using security_test::CgiEnvironment;
using security_test::holdsError;
using security_test::Sandbox;
using security_test::writeOptions;
using security_test::writeSession;

namespace {

// Counts back from the real clock, as these tests fix no time. Values therefore need slack: 500
// seconds ago against a time-out of 600 leaves 100 seconds for the test to run.
std::string secondsAgo(int seconds) { return std::to_string(static_cast<long>(std::time(nullptr)) - seconds); }

// An ordinary user's session with task 9, which the store gives him.
void writeUserSession(const std::string& id, const std::map<std::string, std::string>& more = {}) {
  // The store gets the user and task 9 first, because an opening compares the session with the
  // store and the task list in the file alone would not be enough.
  security_test::storeUserWithTasks(1005, "ann", security_test::plainTasks({9}));
  std::map<std::string, std::string> values = {{"_UserID", "1005"},   {"_UserName", "ann"}, {"_UserType", "1"},
                                               {"_Timeout", "600"},   {"_LastAccessed", secondsAgo(10)},
                                               {"_SecurityEnabled", "true"}};
  // Entries of `more` replace the defaults or add to them: {"_Timeout", "0"} overrides the 600,
  // while "_IPAddress" is a new key.
  for (const auto& value : more) values[value.first] = value.second;
  writeSession(id, values, {9});
}

// A special session of `type` (3 to 6), with its user (named as the id before its last "_")
// in the store, in group 1010 with task 9: an opening checks the session against the store.
void writeSpecialSession(const std::string& id, int type) {
  security_test::StoreBuilder store;
  // "lab_computername" gives the name "lab", and "_agentstring" gives an empty name, which the
  // agent test relies on.
  const std::string name = id.substr(0, id.rfind('_'));
  // Takes the first free id from 1010 upwards; a lookup that finds nobody returns a user with id
  // -1. Three calls in one test thus create 1010, 1011 and 1012.
  int userId = 1010;
  while (store.getUserFromID(userId).getID() != -1) ++userId;
  store.put(halvorn::pv_user(userId, name, "", 0, "", "", static_cast<halvorn::pv_user::usertype>(type), true));
  // Reuses the group when an earlier call has saved it, so that its members keep task 9; a new
  // group in its place would drop them.
  halvorn::pv_group group = store.getGroupFromID(1010);
  if (group.getID() == -1) group = security_test::groupOf(1010, "special", {}, {9});
  group.addUser(userId);
  store.put(group);
  ASSERT_TRUE(store.save()) << store.getLastErrorString();
  writeSession(id, {{"_UserID", std::to_string(userId)}, {"_UserName", name}, {"_UserType", std::to_string(type)}},
               {9});
}

class SessionOpening : public ::testing::Test {
 protected:
  void SetUp() override {
    writeOptions(true);
    // No test asks the system's resolver.
    pv_reverse_lookup::setResolver([](const std::string&, std::string&) { return false; });
  }
  // The resolver is set through a static function and outlives the test object, so it is put back
  // here for whatever runs next. Tests may replace it in their bodies without restoring it.
  void TearDown() override { pv_reverse_lookup::setResolver(nullptr); }

  Sandbox sandbox_;
  CgiEnvironment cgi_;
};

// The cookie sits between two others and its value is percent-encoded: %41 is "A", so "abc%41"
// names the file abcA. The file's last access is 100 seconds old, and the check that it is at most
// 5 seconds old proves that opening moved it.
TEST_F(SessionOpening, CookieNamesTheSessionAndItsLastAccessMovesOn) {
  writeUserSession("abcA", {{"_LastAccessed", secondsAgo(100)}});
  cgi_.set("HTTP_COOKIE", "a=1; PARVEX_SESSION=abc%41; b=2");
  cgi_.set("REMOTE_ADDR", "10.0.0.1");
  pv_session session;
  ASSERT_TRUE(session.isValid()) << session.getLastErrorString();
  EXPECT_EQ(session.getID(), "abcA");
  EXPECT_EQ(session.getUserID(), 1005);
  EXPECT_GE(session.getLastAccessed(), std::time(nullptr) - 5);
  EXPECT_TRUE(session.isPermitted(9));
  EXPECT_FALSE(session.isPermitted(30));
  EXPECT_TRUE(session.saveStringParam("page", "2"));
  EXPECT_NE(sandbox_.read("sessions/abcA").find("<mss:paramValue>2</mss:paramValue>"), std::string::npos);
}

// A value the session file cannot give back as its bytes is refused with the reason, and the
// session keeps what it held, so that later saves still go through.
TEST_F(SessionOpening, ParameterThatCannotKeepItsBytesIsRefused) {
  writeUserSession("abcA", {{"_LastAccessed", secondsAgo(100)}});
  cgi_.set("HTTP_COOKIE", "PARVEX_SESSION=abcA");
  cgi_.set("REMOTE_ADDR", "10.0.0.1");
  pv_session session;
  ASSERT_TRUE(session.isValid()) << session.getLastErrorString();
  // The UTF-8 form of the name, with the bytes C3 B6, is accepted and becomes the value that the
  // refused saves below must leave in place.
  ASSERT_TRUE(session.saveStringParam("city", "K\xc3\xb6ln"));
  // The first value has a lone F6 byte, which is not valid UTF-8; the second has the control
  // character 01, which XML 1.0 cannot hold.
  for (const std::string& value : {std::string("K\xf6ln"), std::string("a\x01z")}) {
    EXPECT_FALSE(session.saveStringParam("city", value));
    // Errors are numbered from 1, so the count is also the index of the newest one.
    EXPECT_EQ(session.getErrorHandler()->getErrorNumber(session.getErrorHandler()->getNumberOfErrors()),
              halvorn::PV_ERR_SESSION_PARAM_NOT_SAVED);
  }
  // A parameter's name has to meet the same condition as its value.
  EXPECT_FALSE(session.saveStringParam("K\xf6ln", "city"));
  EXPECT_TRUE(session.saveStringParam("page", "2"));
  const std::string text = sandbox_.read("sessions/abcA");
  EXPECT_NE(text.find("<mss:paramValue>K\xc3\xb6ln</mss:paramValue>"), std::string::npos) << text;
  EXPECT_NE(text.find("<mss:paramValue>2</mss:paramValue>"), std::string::npos) << text;
}

// The session is opened once through the cookie and once by its id, and the log is read after
// both, so neither way may write the id in full. What is shown ends after the underscore:
// "ann_...".
TEST_F(SessionOpening, LogShowsSessionIdsShortened) {
  const std::string id = "ann_31415926535897932384626";
  writeUserSession(id);
  cgi_.set("HTTP_COOKIE", "PARVEX_SESSION=" + id);
  cgi_.set("REMOTE_ADDR", "10.0.0.1");
  pv_session session;
  ASSERT_TRUE(session.isValid()) << session.getLastErrorString();
  pv_session named(id);
  const std::string log = sandbox_.read("logs/security.log");
  EXPECT_NE(log.find("Loading session (ann_...)"), std::string::npos) << log;
  EXPECT_EQ(log.find(id), std::string::npos) << log;
}

// No REMOTE_ADDR is set, so the request counts as the command line and its session file is created
// on first use. The session may do everything that is asked here, but it can be neither ended nor
// given parameters: the save is refused with 4362.
TEST_F(SessionOpening, CommandLineSessionIsCreatedAndGrantsEverything) {
  pv_session session;
  ASSERT_TRUE(session.isValid()) << session.getLastErrorString();
  EXPECT_EQ(session.getID(), "cmd_cmdlinesession");
  EXPECT_TRUE(sandbox_.exists("sessions/cmd_cmdlinesession"));
  EXPECT_EQ(session.getUserID(), 3);
  EXPECT_TRUE(session.isPermitted(30));
  EXPECT_TRUE(session.isPermitted_long(13, 77));
  EXPECT_TRUE(session.canResultsFileBeViewed(1234));
  EXPECT_FALSE(session.destroy());
  EXPECT_FALSE(session.saveStringParam("page", "2"));
  EXPECT_EQ(session.getLastError(), 4362);
}

TEST_F(SessionOpening, SecurityOffGivesTheInMemoryDisabledSession) {
  // Overrides the setting from SetUp before the session is opened.
  writeOptions(false);
  cgi_.set("REMOTE_ADDR", "10.0.0.1");
  pv_session session;
  ASSERT_TRUE(session.isValid()) << session.getLastErrorString();
  EXPECT_EQ(session.getID(), "all_secdisabledsession");
  EXPECT_EQ(session.getUserID(), 0);
  EXPECT_FALSE(session.isSecurityEnabled());
  EXPECT_TRUE(session.isPermitted(30));
  EXPECT_TRUE(session.canResultsFileBeViewed(0));
  // Unlike the command line's session, this one accepts parameters. They live in the object alone,
  // as the empty sessions folder shows at the end.
  EXPECT_TRUE(session.saveStringParam("page", "2"));
  EXPECT_EQ(session.getStringParam("page"), "2");
  EXPECT_TRUE(std::filesystem::is_empty(sandbox_.path("sessions")));
}

// There is no file for ann_2, and no REMOTE_ADDR either, so the fallback is the command line's
// session. The existing ann_1 must not be picked in its place.
TEST_F(SessionOpening, NamedIdWithoutFileFallsBackToTheRequestsSession) {
  writeUserSession("ann_1");
  pv_session session("ann_2");
  EXPECT_TRUE(session.isValid()) << session.getLastErrorString();
  EXPECT_EQ(session.getID(), "cmd_cmdlinesession");
}

// Idle time counts against the time-out, and a time-out of 0 means no expiry, even with a last
// access of 1. The stored address matters only while _VerifyIPAddress is true: the same mismatch
// gives 4358 in one row and opens in the last.
TEST_F(SessionOpening, TimeOutAndAddressCheck) {
  const struct {
    std::map<std::string, std::string> values;
    const char* address;
    int error;  // 0: opens
  } cases[] = {
      {{{"_Timeout", "600"}, {"_LastAccessed", secondsAgo(601)}}, "10.0.0.1", 4357},
      {{{"_Timeout", "600"}, {"_LastAccessed", secondsAgo(500)}}, "10.0.0.1", 0},
      {{{"_Timeout", "0"}, {"_LastAccessed", "1"}}, "10.0.0.1", 0},
      {{{"_VerifyIPAddress", "true"}, {"_IPAddress", "10.0.0.1"}}, "10.0.0.2", 4358},
      {{{"_VerifyIPAddress", "true"}, {"_IPAddress", "10.0.0.1"}}, "10.0.0.1", 0},
      {{{"_VerifyIPAddress", "false"}, {"_IPAddress", "10.0.0.1"}}, "10.0.0.2", 0},
  };
  for (const auto& c : cases) {
    // The file is written anew in each round, so an opening that moved the last access does not
    // affect the next row.
    writeUserSession("ann_1", c.values);
    cgi_.set("REMOTE_ADDR", c.address);
    pv_session session("ann_1");
    EXPECT_EQ(session.isValid(), c.error == 0) << session.getLastErrorString();
    if (c.error != 0) {
      EXPECT_EQ(session.getLastError(), c.error);
      EXPECT_FALSE(session.isPermitted(9));
    }
  }
}

TEST_F(SessionOpening, RequestSessionsOfTheWebServerUserTheAgentAndTheComputer) {
  pv_reverse_lookup::setResolver([](const std::string& address, std::string& host) {
    if (address != "10.1.1.1") return false;
    host = "lab.example.org";
    return true;
  });
  writeSpecialSession("user1_webserverauth", 6);
  writeSpecialSession("_agentstring", 5);
  writeSpecialSession("lab_computername", 3);
  const struct {
    const char* remoteUser;
    const char* agent;
    const char* address;
    const char* id;
  } cases[] = {
      {"DOMAIN\\user1", "Browser", "10.9.9.9", "user1_webserverauth"},
      {nullptr, "Any browser at all", "10.1.1.1", "lab_computername"},
      {nullptr, "Any browser at all", "10.9.9.9", "_agentstring"},
  };
  for (const auto& c : cases) {
    // A fresh environment for each row keeps a REMOTE_USER from one row out of the next.
    CgiEnvironment request;
    if (c.remoteUser != nullptr) request.set("REMOTE_USER", c.remoteUser);
    request.set("HTTP_USER_AGENT", c.agent);
    request.set("REMOTE_ADDR", c.address);
    pv_session session;
    EXPECT_TRUE(session.isValid()) << c.id << ": " << session.getLastErrorString();
    EXPECT_EQ(session.getID(), c.id);
    EXPECT_FALSE(session.destroy());
  }
  // Without a user, a known computer or an agent, nothing matches and the opening ends in 4360;
  // the empty-named agent session does not stand in for an agent that was not sent.
  CgiEnvironment stranger;
  stranger.set("REMOTE_ADDR", "10.9.9.9");
  pv_session none;
  EXPECT_EQ(none.getLastError(), 4360);
}

TEST_F(SessionOpening, NamedSpecialSessionsMustMatchTheRequest) {
  pv_reverse_lookup::setResolver([](const std::string& address, std::string& host) {
    host = address == "10.1.1.1" ? "lab.example.org" : "desk.example.org";
    return true;
  });
  writeSpecialSession("lab_computername", 3);
  writeSpecialSession("A_agentstring", 5);
  writeSpecialSession("B_agentstring", 5);
  writeSpecialSession("user1_webserverauth", 6);
  const struct {
    const char* id;
    const char* address;  // nullptr: not set
    const char* agent;
    const char* remoteUser;
    int error;
    const char* inMessage;
  } cases[] = {
      {"lab_computername", nullptr, nullptr, nullptr, 4369, "localhost"},
      {"lab_computername", "10.1.1.2", nullptr, nullptr, 4369, "10.1.1.2"},
      {"lab_computername", "10.1.1.1", nullptr, nullptr, 0, ""},
      {"A_agentstring", "10.1.1.2", "A browser", nullptr, 0, ""},
      {"A_agentstring", "10.1.1.2", "Other", nullptr, 4371, "Other"},
      // The agent lookup finds A first: a named B session is not this request's.
      {"B_agentstring", "10.1.1.2", "AB browser", nullptr, 4371, "AB browser"},
      {"user1_webserverauth", "10.1.1.2", nullptr, "user2", 4370, "user2"},
  };
  for (const auto& c : cases) {
    CgiEnvironment request;
    if (c.address != nullptr) request.set("REMOTE_ADDR", c.address);
    if (c.agent != nullptr) request.set("HTTP_USER_AGENT", c.agent);
    if (c.remoteUser != nullptr) request.set("REMOTE_USER", c.remoteUser);
    pv_session session(c.id);
    if (c.error == 0) {
      EXPECT_TRUE(session.isValid()) << c.id << ": " << session.getLastErrorString();
    } else {
      EXPECT_EQ(session.getLastError(), c.error) << c.id << ": " << session.getLastErrorString();
    }
    // For the rows that open, inMessage is empty and is found at position 0, so this checks only
    // the refusals.
    EXPECT_NE(session.getLastErrorString().find(c.inMessage), std::string::npos) << session.getLastErrorString();
    EXPECT_EQ(session.isPermitted(9), c.error == 0) << c.id;
  }
}

TEST_F(SessionOpening, SpecialSessionCookieIsCheckedLikeANamedId) {
  { pv_session commandLine; }
  // The file has to exist before the cookie names it, or the refusal could be put down to a
  // missing session. The block above creates it while no REMOTE_ADDR is set.
  ASSERT_TRUE(sandbox_.exists("sessions/cmd_cmdlinesession"));
  writeSpecialSession("lab_computername", 3);
  cgi_.set("REMOTE_ADDR", "10.0.0.1");

  cgi_.set("HTTP_COOKIE", "PARVEX_SESSION=cmd_cmdlinesession");
  pv_session commandLine;
  // Looks for 4372 among the session's errors rather than as the last one. The rights below matter
  // most: none of what the command line may do passes to a web request that names its session.
  EXPECT_TRUE(holdsError(commandLine, 4372));
  EXPECT_FALSE(commandLine.isPermitted(30));
  EXPECT_FALSE(commandLine.isFastaPermitted("db"));
  EXPECT_FALSE(commandLine.canResultsFileBeViewed(0));

  cgi_.set("HTTP_COOKIE", "PARVEX_SESSION=lab_computername");
  pv_session computer;
  EXPECT_EQ(computer.getLastError(), 4369);
  EXPECT_FALSE(computer.isPermitted(9));
}

// The values decode to paths leading out of the sessions folder, to "..", to an absolute path and
// to an id with a zero byte. The session x has no time-out and exists for that last one: if "x",
// zero, "y" were cut at the zero byte, it would open.
TEST_F(SessionOpening, CookieIdsThatAreNoPlainFileNameReachNoOtherFolder) {
  writeUserSession("x", {{"_Timeout", "0"}});
  const std::string users = sandbox_.read("config/user.xml");
  cgi_.set("REMOTE_ADDR", "10.0.0.1");
  for (const char* cookie : {"PARVEX_SESSION=..%2F..%2Fconfig%2Fuser.xml", "PARVEX_SESSION=..%2Fconfig%2Fuser.xml",
                             "PARVEX_SESSION=..", "PARVEX_SESSION=x%00y", "PARVEX_SESSION=%2Fetc%2Fpasswd"}) {
    cgi_.set("HTTP_COOKIE", cookie);
    pv_session session;
    EXPECT_EQ(session.getLastError(), 4360) << cookie;
    EXPECT_EQ(session.getID(), "") << cookie;
    // Ending a session that never opened must not remove anything either; the comparison with the
    // copy taken at the start covers this.
    session.destroy();
  }
  EXPECT_EQ(sandbox_.read("config/user.xml"), users);
}

// The user is 1005. Files of owner 1005 and of owner 5 need no task, those of owner 0 need task
// 15, and those of another user, 1006, need task 14, which does not extend to owner 0. Task 13
// without a list of users grants nothing.
TEST_F(SessionOpening, ResultsFilesFollowOwnerAndTasks) {
  cgi_.set("REMOTE_ADDR", "10.0.0.1");
  const struct {
    std::vector<int> tasks;
    int owner;
    bool viewable;
  } cases[] = {
      {{}, 1005, true},   {{}, 5, true},     {{}, 0, false},    {{15}, 0, true},   {{}, 1006, false},
      {{14}, 1006, true}, {{14}, 0, false},  {{13}, 1006, false},
  };
  for (const auto& c : cases) {
    // The store and the session file get the same tasks in each round, because the opening
    // compares the two.
    security_test::storeUserWithTasks(1005, "ann", security_test::plainTasks(c.tasks));
    writeSession("ann_1",
                 {{"_UserID", "1005"}, {"_UserName", "ann"}, {"_UserType", "1"}, {"_SecurityEnabled", "true"}},
                 c.tasks);
    pv_session session("ann_1");
    ASSERT_TRUE(session.isValid()) << session.getLastErrorString();
    EXPECT_EQ(session.canResultsFileBeViewed(c.owner), c.viewable) << c.owner;
  }
}

// Tasks 13 and 60 each carry a list of user ids, here 1006 in the first and 1007 in the second.
// Both lists count; 1008 is in neither, and owner 0 is not covered by them.
TEST_F(SessionOpening, ResultsFilesOfListedUsers) {
  halvorn::pv_security_tasks tasks;
  for (int id : {13, 60}) {
    halvorn::pv_security_task task;
    task.setID(id);
    task.setType(halvorn::pv_security_task::TYPE_LONG_LIST);
    task.addLongParam(id == 13 ? 1006 : 1007);
    tasks.addTask(task);
  }
  security_test::storeUserWithTasks(1005, "ann", tasks);
  writeSession("ann_1", {{"_UserID", "1005"}, {"_UserName", "ann"}, {"_UserType", "1"}}, tasks);
  pv_session session("ann_1");
  ASSERT_TRUE(session.isValid()) << session.getLastErrorString();
  EXPECT_TRUE(session.canResultsFileBeViewed(1006));
  EXPECT_TRUE(session.canResultsFileBeViewed(1007));
  EXPECT_FALSE(session.canResultsFileBeViewed(1008));
  EXPECT_FALSE(session.canResultsFileBeViewed(0));
}

// The file has a user name and an empty task list in their own elements but no custom parameters.
// That makes the opening fail with 4355 instead of giving a session with default values.
TEST_F(SessionOpening, SessionFileWithoutCustomParametersIsNotFound) {
  sandbox_.write("sessions/ann_1", security_test::document("security_session",
                                                           "<mss:session_data><mss:userName>ann</mss:userName>"
                                                           "<mss:permitted_tasks/></mss:session_data>"));
  pv_session session("ann_1");
  EXPECT_EQ(session.getLastError(), 4355);
  EXPECT_FALSE(session.isValid());
}

// Values are stored as text: a bool as "true", a double with six decimals, so 0.5 becomes
// 0.500000. The empty e-mail address is left out of the file altogether.
TEST_F(SessionOpening, TypedParametersReachTheFile) {
  writeUserSession("ann_1", {{"_EmailAddress", ""}});
  pv_session session("ann_1");
  ASSERT_TRUE(session.isValid()) << session.getLastErrorString();
  EXPECT_TRUE(session.saveBoolParam("flag", true));
  EXPECT_TRUE(session.saveDoubleParam("ratio", 0.5));
  EXPECT_TRUE(session.saveStringParam("empty", ""));
  EXPECT_TRUE(session.saveStringParam("capital", "True"));
  const std::string text = sandbox_.read("sessions/ann_1");
  EXPECT_NE(text.find("<mss:paramValue>true</mss:paramValue>"), std::string::npos);
  EXPECT_NE(text.find("<mss:paramValue>0.500000</mss:paramValue>"), std::string::npos);
  EXPECT_EQ(text.find("emailAddress"), std::string::npos);
  // Starts as true so that the check below proves the call has set it. "True" with a capital is
  // found, hence the true result, but reads as false.
  bool flag = true;
  EXPECT_TRUE(session.getBoolParam("capital", flag));
  EXPECT_FALSE(flag);
  // Only the schema check depends on xmllint; it also covers the parameter saved with an empty
  // value.
  if (!Sandbox::haveXmllint()) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(sandbox_.schemaProblems("sessions/ann_1"), "");
}

}  // namespace
