// Typed session parameters and the session file.
#include <gtest/gtest.h>

#include <string>

#include "core/pv_errs.h"
#include "security/pv_session_params.h"
#include "security_sandbox.h"

using halvorn::pv_errs;
using halvorn::pv_security_task;
using halvorn::pv_security_tasks;
using halvorn::pv_session_params;
using security_test::Sandbox;

namespace {

// Checks the typed parameter map in memory, then its round trip through a session file. Values go
// in through typed setters, are saved under a session id as sessions/<id> in a sandbox folder, and
// are loaded into a second, empty object, so what is compared comes from the file and not from
// memory. Refused ids and refused text must fail with an error and leave no file behind. The
// Sandbox is made before a save or load, because the id is resolved inside its folders.
TEST(SessionParams, TypedValuesAsTexts) {
  pv_session_params params;
  params.setBool("flag", true);
  params.setDouble("ratio", 0.5);
  params.setInt("count", -12);
  params.setString("bad_time", "abc");
  params.setString("mixed", "12abc");
  params.setString("capital", "True");
  std::string text;
  EXPECT_TRUE(params.getString("flag", text));
  EXPECT_EQ(text, "true");
  EXPECT_TRUE(params.getString("ratio", text));
  EXPECT_EQ(text, "0.500000");

  // Starts at -1 so a written value shows: "12abc" gives its leading digits, 12, while an absent
  // name returns false and still sets 0.
  int32_t number = -1;
  EXPECT_TRUE(params.getInt("mixed", number));
  EXPECT_EQ(number, 12);
  EXPECT_FALSE(params.getInt("absent", number));
  EXPECT_EQ(number, 0);
  // Unlike getInt on an absent name, a failed getTime here leaves the caller's 77 alone. "count",
  // stored by setInt, reads as a time because values are kept as text without their type.
  int64_t time = 77;
  EXPECT_FALSE(params.getTime("bad_time", time));
  EXPECT_EQ(time, 77);
  EXPECT_TRUE(params.getTime("count", time));
  EXPECT_EQ(time, -12);
  // Larger than 2147483647, so it survives only if the time stays 64-bit from setter to getter.
  params.setTime("later", 4102444800);  // 2100-01-01
  EXPECT_TRUE(params.getString("later", text));
  EXPECT_EQ(text, "4102444800");
  EXPECT_TRUE(params.getTime("later", time));
  EXPECT_EQ(time, 4102444800);
  bool flag = true;
  // The result says that the parameter exists, not that it is true: "True" differs from "true" in
  // case and reads as false.
  EXPECT_TRUE(params.getBool("capital", flag));
  EXPECT_FALSE(flag);
  double ratio = 0;
  EXPECT_TRUE(params.getDouble("ratio", ratio));
  EXPECT_EQ(ratio, 0.5);
  EXPECT_TRUE(params.clear("ratio"));
  EXPECT_FALSE(params.clear("ratio"));
}

TEST(SessionParams, SessionIdsThatAreNoPlainFileNameAreRefused) {
  // The id becomes a file name, so separators, dot names and control bytes are out, and 255 bytes
  // is the longest taken. The NUL case passes its length, 3, since a plain literal would end at
  // the NUL and become the usable id "a".
  const struct {
    std::string id;
    bool usable;
  } cases[] = {
      {"admin_123456", true},       {"", false},          {".", false},
      {"..", false},                {"../config", false}, {"a\\b", false},
      {std::string("a\0b", 3), false}, {"a\nb", false},  {std::string(255, 'x'), true},
      {std::string(256, 'x'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(pv_session_params::isUsableSessionId(c.id), c.usable) << c.id;

  Sandbox sandbox;
  pv_errs errs;
  pv_session_params params;
  // From the sessions folder this id would lead to config/x, so that is where a stray file is
  // looked for.
  EXPECT_FALSE(params.saveToFile(errs, "../config/x"));
  EXPECT_EQ(errs.getLastError(), 4356);
  EXPECT_FALSE(sandbox.exists("config/x"));
}

TEST(SessionFile, WritesReservedValuesInOrderAndReadsThemBack) {
  Sandbox sandbox;
  pv_session_params params;
  params.setString("_UserName", "ann");
  params.setString("_UserID", "5");
  params.setString("_EmailAddress", "");
  params.setString("_Timeout", "600");
  params.setString("page", "");
  params.setString("colour", "blue");
  pv_security_tasks tasks;
  pv_security_task task;
  task.setID(9);
  tasks.addTask(task);
  params.setPermittedTasks(tasks);
  pv_errs errs;
  ASSERT_TRUE(params.saveToFile(errs, "ann_1")) << errs.getLastErrorString();

  const std::string text = sandbox.read("sessions/ann_1");
  // The values were set as name, id, timeout; the file must hold them in the reverse order, so the
  // order of the set calls does not decide it.
  const std::size_t timeout = text.find("<mss:timeout>600</mss:timeout>");
  const std::size_t id = text.find("<mss:userID>5</mss:userID>");
  const std::size_t name = text.find("<mss:userName>ann</mss:userName>");
  ASSERT_NE(timeout, std::string::npos) << text;
  EXPECT_LT(timeout, id);
  EXPECT_LT(id, name);
  // An empty reserved value is left out of the file, and is therefore absent after loading, while
  // the empty custom parameter "page" is kept and loads as "".
  EXPECT_EQ(text.find("emailAddress"), std::string::npos);
  EXPECT_NE(text.find("<mss:paramName>page</mss:paramName>"), std::string::npos);

  pv_session_params loaded;
  pv_errs loadErrors;
  ASSERT_TRUE(loaded.loadFromFile(loadErrors, "ann_1")) << loadErrors.getLastErrorString();
  std::string value;
  EXPECT_TRUE(loaded.getString("colour", value));
  EXPECT_EQ(value, "blue");
  EXPECT_TRUE(loaded.getString("page", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(loaded.getString("_EmailAddress", value));
  EXPECT_TRUE(loaded.getString("_PermittedTasks", value));
  EXPECT_TRUE(loaded.getPermittedTasks().isPermitted(9));
  // The skip leaves the test at once, so it stands after the checks that need no xmllint.
  if (!Sandbox::haveXmllint()) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(sandbox.schemaProblems("sessions/ann_1"), "");
}

TEST(SessionFile, FileWithoutCustomParametersFailsToLoad) {
  Sandbox sandbox;
  sandbox.write("sessions/s_1",
                security_test::document("security_session",
                                        "<mss:session_data><mss:userName>ann</mss:userName>"
                                        "<mss:permitted_tasks/></mss:session_data>"));
  pv_session_params params;
  pv_errs errs;
  EXPECT_FALSE(params.loadFromFile(errs, "s_1"));
  EXPECT_EQ(errs.getLastError(), 2055);
}

}  // namespace

namespace {

// A value (or name) is saved as its bytes and read back so, or it is refused with the reason:
// never changed (a Latin-1 byte into U+FFFD) and reported saved.
TEST(SessionParams, ValuesKeepTheirBytesOrAreRefused) {
  // XML 1.0 allows only tab, line feed and carriage return below U+0020, and neither surrogates
  // nor U+FFFE; \xed\xa0\x80 would be U+D800.
  const struct {
    const char* name;
    std::string text;
    bool held;
  } cases[] = {
      {"plain", "blue", true},
      {"UTF-8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
      {"tab, line feed and carriage return", "a\tb\nc\r\nd\re", true},
      {"Latin-1 byte", "caf\xe9", false},
      {"cut UTF-8", "caf\xc3", false},
      {"surrogate as UTF-8", "\xed\xa0\x80", false},
      {"control byte", std::string("a\x01z"), false},
      {"form feed", "a\fb", false},
      {"NUL", std::string("a\0b", 3), false},
      {"noncharacter U+FFFE", "\xef\xbf\xbe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pv_session_params::textRefusal(c.text) == nullptr, c.held);
    for (const bool asName : {false, true}) {
      // A new sandbox for each pass keeps an ann_1 saved by an earlier pass from upsetting the
      // check that a refused save leaves no file.
      Sandbox sandbox;
      pv_session_params params;
      params.setString("_UserName", "ann");
      params.setString(asName ? c.text : std::string("value"), asName ? std::string("v") : c.text);
      pv_errs errs;
      const bool saved = params.saveToFile(errs, "ann_1");
      EXPECT_EQ(saved, c.held) << errs.getLastErrorString();
      if (!saved) {
        EXPECT_EQ(errs.getErrorNumber(1), halvorn::PV_ERR_SESSION_PARAM_NOT_SAVED);
        EXPECT_FALSE(sandbox.exists("sessions/ann_1"));
        continue;
      }
      pv_session_params loaded;
      pv_errs loadErrors;
      ASSERT_TRUE(loaded.loadFromFile(loadErrors, "ann_1")) << loadErrors.getLastErrorString();
      std::string value;
      EXPECT_TRUE(loaded.getString(asName ? c.text : std::string("value"), value));
      // XML parsers turn a raw carriage return into a line feed, so "c\r\nd\re" comes back equal
      // only if the save escapes it.
      EXPECT_EQ(value, asName ? std::string("v") : c.text);
    }
  }
}

}  // namespace
