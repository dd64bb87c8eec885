// Groups with their member tasks, and the security options file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "security/pv_group.h"
#include "security/pv_security_options.h"
#include "security_sandbox.h"

using halvorn::pv_errs;
using halvorn::pv_group;
using halvorn::pv_security_options;
using halvorn::pv_security_task;
using security_test::Sandbox;

namespace {

// Builds the task that the group keeps filled with its members' ids. No parameters are set here,
// so every id the test later reads from task 11 was put there by the group.
pv_security_task membersTask() {
  pv_security_task task;
  task.setID(11);
  task.setType(pv_security_task::TYPE_GROUP_USERS);
  return task;
}

TEST(Group, MemberTasksFollowTheMembers) {
  pv_group group(3, "Team");
  group.addPermittedTask(membersTask());
  // The users are added as 5, then 3, but the task lists {3, 5}: the ids come out in ascending
  // order, not in the order of adding. The later 4 therefore lands between them.
  EXPECT_TRUE(group.addUser(5));
  EXPECT_TRUE(group.addUser(3));
  EXPECT_EQ(group.getPermittedTasks().getTaskFromID(11).getLongParams(), (std::vector<int32_t>{3, 5}));
  EXPECT_TRUE(group.addUser(4));
  EXPECT_EQ(group.getPermittedTasks().getTaskFromID(11).getLongParams(), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_TRUE(group.deleteUser(3));
  EXPECT_EQ(group.getPermittedTasks().getTaskFromID(11).getLongParams(), (std::vector<int32_t>{4, 5}));
  // Each refusal is reported by the return value alone: a negative id, a user who is already a
  // member, and the removal of a user who is not one. The copy below shows that none of them
  // altered the list.
  EXPECT_FALSE(group.addUser(-1));
  EXPECT_FALSE(group.addUser(4));
  EXPECT_FALSE(group.deleteUser(9));

  // A copy must carry both the members and the parameters derived from them, or the two lists
  // would disagree in the copied group.
  const pv_group copy = group;
  EXPECT_EQ(copy.getAllUserIDs(), (std::vector<int>{4, 5}));
  EXPECT_EQ(copy.getPermittedTasks().getTaskFromID(11).getLongParams(), (std::vector<int32_t>{4, 5}));
}

TEST(SecurityOptions, DefaultsWithoutAFile) {
  Sandbox sandbox;
  // The sandbox has to exist before the options object, because the constructor already looks for
  // the file. Finding none is no error: the object is valid, holds the defaults and leaves the
  // disk untouched.
  const pv_security_options options;
  EXPECT_FALSE(options.isSecurityEnabled());
  EXPECT_EQ(options.getSessionTimeout(), 21600);
  EXPECT_EQ(options.getDefaultPasswordExpiryTime(), 365);
  EXPECT_EQ(options.getMinimumPasswordLength(), 5u);
  EXPECT_FALSE(options.getUseSessionCookies());
  EXPECT_FALSE(options.getVerifySessionIPAddress());
  EXPECT_EQ(options.getLoggingLevel(), 3);
  EXPECT_EQ(options.getLogFileName(), "../logs/security.log");
  EXPECT_EQ(options.getFennaryDatabaseName(), "fennary");
  EXPECT_EQ(options.getFennaryOracleServerName(), "fennary");
  EXPECT_TRUE(options.isValid());
  EXPECT_FALSE(sandbox.exists("config/security_options.xml"));
}

TEST(SecurityOptions, SettersCheckTheirRangeAndWrite) {
  Sandbox sandbox;
  pv_security_options options;
  // Just outside the range at both ends. An out-of-range value is ignored and the old one stays;
  // 60, accepted further down, shows that 59 misses the lower limit by one.
  options.setSessionTimeout(59);
  options.setSessionTimeout(31449601);
  // The casts produce levels outside the accepted range: 0 lies below it, and 7 is one above
  // sev_debug3, which reads back as 6 below.
  options.setLoggingLevel(static_cast<pv_errs::msg_sev>(0));
  options.setLoggingLevel(static_cast<pv_errs::msg_sev>(7));
  EXPECT_EQ(options.getSessionTimeout(), 21600);
  EXPECT_EQ(options.getLoggingLevel(), 3);
  EXPECT_FALSE(sandbox.exists("config/security_options.xml"));

  // This setter changes only the object. The name reaches the file when a later setter writes, so
  // a caller that sets nothing else loses it.
  options.setLogFileName("../logs/other.log");
  EXPECT_FALSE(sandbox.exists("config/security_options.xml"));
  // A fresh object reads the stored state, and so still sees the default name.
  EXPECT_EQ(pv_security_options().getLogFileName(), "../logs/security.log");

  options.setSessionTimeout(60);
  options.setLoggingLevel(pv_errs::sev_debug3);
  ASSERT_TRUE(options.isValid()) << options.getLastErrorString();
  // Reading through a new object proves that the values came from the file, not from the memory of
  // the one that set them. The log file name set earlier was written along with the other two.
  const pv_security_options reread;
  EXPECT_EQ(reread.getSessionTimeout(), 60);
  EXPECT_EQ(reread.getLoggingLevel(), 6);
  EXPECT_EQ(reread.getLogFileName(), "../logs/other.log");
  // The skip comes last on purpose: the checks above have already run, and only the schema check
  // needs the tool.
  if (!Sandbox::haveXmllint()) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(sandbox.schemaProblems("config/security_options.xml"), "");
}

TEST(SecurityOptions, ReadsWhatTheFileHoldsAndKeepsDefaultsForTheRest) {
  // Each body is paired with the values expected from it. An element that is absent keeps its
  // default, so the first case still expects 21600, while the second replaces it with 900.
  const struct {
    const char* body;
    bool enabled;
    int32_t timeout;
  } cases[] = {
      {"<mss:options><mss:securityEnabled>Yes</mss:securityEnabled></mss:options>", true, 21600},
      {"<mss:options><mss:securityEnabled>no</mss:securityEnabled><mss:sessionTimeout>900</mss:sessionTimeout>"
       "</mss:options>",
       false, 900},
      {"<mss:options><mss:securityEnabled>0</mss:securityEnabled></mss:options>", false, 21600},
      {"", false, 21600},
  };
  for (const auto& c : cases) {
    // A new sandbox for each case keeps the file of one case from being read by the next.
    Sandbox sandbox;
    sandbox.write("config/security_options.xml", security_test::document("security_options", c.body));
    const pv_security_options options;
    EXPECT_TRUE(options.isValid()) << c.body << ": " << options.getLastErrorString();
    EXPECT_EQ(options.isSecurityEnabled(), c.enabled) << c.body;
    EXPECT_EQ(options.getSessionTimeout(), c.timeout) << c.body;
    // None of the bodies names the password length, so its default must survive every reading.
    EXPECT_EQ(options.getMinimumPasswordLength(), 5u) << c.body;
  }
}

TEST(SecurityOptions, BrokenFileRecordsItsCause) {
  Sandbox sandbox;
  sandbox.write("config/security_options.xml",
                security_test::document("security_options", "<mss:options><mss:bogus/></mss:options>"));
  // The constructor does not throw on an element it does not know. It records 4108, and security
  // stays at its default, off, so callers have to ask isValid() to tell this from a missing file.
  const pv_security_options options;
  EXPECT_EQ(options.getLastError(), 4108);
  EXPECT_FALSE(options.isValid());
  EXPECT_FALSE(options.isSecurityEnabled());
}

// B read a value; A changed it; B's setter gives it the value that B read. That is a change
// like any other: it is written, or refused with 4121 as a clash with A's (here it is refused, A
// having changed the value to a third one from B's view), never dropped without a word; after
// the refusal B holds the stored values and its next setter is written.
TEST(SecurityOptions, ASetterGivenTheValueReadIsNeverASilentNonWrite) {
  // For each option, `set` stores one of two values chosen by the flag, and `get` tells whether
  // the object holds the one for true. The same sequence can then run over options of different
  // types.
  const struct {
    const char* what;
    std::function<void(pv_security_options&, bool)> set;
    std::function<bool(const pv_security_options&)> get;
  } cases[] = {
      {"security", [](pv_security_options& o, bool on) { o.setSecurityEnabled(on); },
       [](const pv_security_options& o) { return o.isSecurityEnabled(); }},
      {"address checks", [](pv_security_options& o, bool on) { o.setVerifySessionIPAddress(on); },
       [](const pv_security_options& o) { return o.getVerifySessionIPAddress(); }},
      {"cookies", [](pv_security_options& o, bool on) { o.setUseSessionCookies(on); },
       [](const pv_security_options& o) { return o.getUseSessionCookies(); }},
      {"time-out", [](pv_security_options& o, bool on) { o.setSessionTimeout(on ? 600 : 900); },
       [](const pv_security_options& o) { return o.getSessionTimeout() == 600; }},
      {"log file", [](pv_security_options& o, bool on) {
         // Setting the name writes nothing by itself; the level setter after it does the writing.
         o.setLogFileName(on ? "../logs/on.log" : "../logs/off.log");
         o.setLoggingLevel(pv_errs::sev_info);
       },
       [](const pv_security_options& o) { return o.getLogFileName() == "../logs/on.log"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox sandbox;
    {
      pv_security_options first;
      c.set(first, true);
      ASSERT_TRUE(first.isValid()) << first.getLastErrorString();
    }
    // The order matters: b must read the true value before a stores the false one, otherwise b
    // would have no outdated view and no clash could arise.
    pv_security_options b;
    ASSERT_TRUE(c.get(b));
    pv_security_options a;
    c.set(a, false);
    ASSERT_TRUE(a.isValid()) << a.getLastErrorString();

    c.set(b, true);
    // Asks a new object, since b's own getter could show a value that never reached the file.
    const bool stored = c.get(pv_security_options());
    // Both outcomes are allowed, but they must agree with the file. For the time-out, the file
    // holds 900 after a's change; b's 600 is then either stored, or refused with 4121 and b
    // reports 900.
    if (b.getLastError() != 4121) {
      EXPECT_TRUE(stored) << "the setter reported no refusal and the file kept the other value";
      continue;
    }
    EXPECT_FALSE(stored);
    EXPECT_FALSE(c.get(b)) << "the refused value stayed in the getter";

    // The old refusal is cleared first, so that the zero expected below speaks for the second
    // attempt alone.
    b.clearAllErrors();
    c.set(b, true);
    EXPECT_EQ(b.getLastError(), 0) << b.getLastErrorString();
    EXPECT_TRUE(c.get(pv_security_options()));
    EXPECT_TRUE(c.get(b));
  }
}

// A refused object takes the stored values: a later setter of another value is written with
// them.
TEST(SecurityOptions, AfterARefusalTheNextSetterIsWritten) {
  Sandbox sandbox;
  // Both objects read the defaults before either writes. When b asks for 1200, it still knows
  // 21600 while the file holds 900, which is the clash behind 4121.
  pv_security_options a;
  pv_security_options b;
  a.setSessionTimeout(900);
  b.setSessionTimeout(1200);
  EXPECT_EQ(b.getLastError(), 4121);
  EXPECT_EQ(b.getSessionTimeout(), 900);
  b.clearAllErrors();
  b.setMinimumPasswordLength(12);
  EXPECT_EQ(b.getLastError(), 0) << b.getLastErrorString();
  // The file must show 900 beside the new length 12; a 1200 here would mean that the refused value
  // had slipped in with the later write.
  const pv_security_options stored;
  EXPECT_EQ(stored.getSessionTimeout(), 900);
  EXPECT_EQ(stored.getMinimumPasswordLength(), 12u);
}

}  // namespace
