// Logins and connection checks against the enterprise server's loopback peer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../peers/peer_process.h"
#include "core/pv_errs.h"
#include "security/pv_fennary_client.h"
#include "security_sandbox.h"

using halvorn::pv_errs;
using halvorn::pv_fennary_client;
using halvorn::pv_security_options;
using halvorn::pv_user;
using security_test::Sandbox;

namespace {

// A test calls start() first and creates its pv_security_options afterwards, because the options
// take the peer's address from the file that start() writes.
class FennaryClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // The peer is a Python script. A skip in SetUp() also keeps the test body from running.
    if (!export_test::fileExists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  }

  // Starts the peer with `option` answering `reply`, and points the options at it.
  void start(const std::string& option, const std::string& reply) {
    // The reply must be on disk before the peer starts, since the peer is handed its path.
    sandbox_.write("logs/reply.txt", reply);
    peer_ = std::make_unique<halvorn_test::PeerProcess>("fennary_peer.py", sandbox_.path("logs"),
                                                        std::vector<std::string>{option, sandbox_.path("logs/reply.txt")});
    // A failed assertion leaves just this helper, before the options file is written; the calling
    // test itself goes on.
    ASSERT_GT(peer_->port(), 0);
    sandbox_.write("config/security_options.xml",
                   security_test::document("security_options",
                                           "<mss:options><mss:fennaryAppServerURL>" + peer_->baseUrl() +
                                               "</mss:fennaryAppServerURL><mss:logLevel>6</mss:logLevel>"
                                               "</mss:options>"));
  }
  std::string peerLog() {
    // Stopping the peer first means the log is no longer being written when it is read. The peer
    // then answers nothing more, so another request needs a new start().
    peer_->stop();
    return peer_->log();
  }

  // The sandbox is declared before the peer so that it is destroyed after it: the peer's log and
  // reply files lie in the sandbox.
  Sandbox sandbox_;
  std::unique_ptr<halvorn_test::PeerProcess> peer_;
};

// A good reply holds Connectionid= with a bar, the user name right after the bar and a line end.
// The session form swaps the bar for @ and puts _ after the user name: P|user1xyz becomes
// P@user1_xyz. Codes 1 to 3 stand for a wrong user name, no bar and no line end; 4 to 6 for a
// closed error element, an unclosed one and no marker at all. Codes 1 and 2 overwrite the id
// although the login failed, so callers must go by the return value.
TEST_F(FennaryClient, LoginRepliesGiveTheirCodes) {
  const struct {
    const char* reply;
    bool ok;
    int code;
    const char* id;
    int lastError;
    const char* message;
  } cases[] = {
      {"x\r\nConnectionid=P|user1xyz\r\nrest", true, 0, "P@user1_xyz", 4882, ""},
      {"Connectionid=P|user1xyz", false, 3, "given", 4375, ""},
      {"Connectionid=Puser1xyz\n", false, 2, "Puser1xyz", 4375, ""},
      {"Connectionid=P|other\n", false, 1, "P@other", 4375, ""},
      {"a<div class=error>Wrong password</div>b", false, 4, "given", 4376, "Wrong password"},
      {"a<div class=error>open", false, 5, "given", 4376, "a<div class=error>open"},
      {"no\r\nmarker\n", false, 6, "given", 4376, "nomarker"},
  };
  for (const auto& c : cases) {
    start("--login", c.reply);
    pv_errs errs;
    errs.setLoggingLevel(pv_errs::sev_debug3);
    const pv_security_options options;
    const pv_user user(5, "user1", "", 0, "", "", pv_user::USER_FENNARY, true);
    // The starting values are ones the client does not produce here, so a result left untouched
    // can be told from one that was set.
    std::string id = "given";
    int code = -1;
    EXPECT_EQ(pv_fennary_client::validatePassword(errs, user, options, "p&w#", id, code), c.ok) << c.reply;
    EXPECT_EQ(code, c.code) << c.reply;
    EXPECT_EQ(id, c.id) << c.reply;
    EXPECT_EQ(errs.getLastError(), c.lastError) << c.reply;
    if (*c.message != '\0') {
      EXPECT_NE(errs.getLastErrorString().find(c.message), std::string::npos) << errs.getLastErrorString();
    }
    // The password p&w# has to arrive percent-encoded, as a bare & would end the field and cut the
    // password to p.
    EXPECT_NE(peerLog().find("&username=user1&password=p%26w%23&database=fennary"
                             "&nexturl=rc?command=page&page=CheckLoginPV&action=login"),
              std::string::npos);
  }
}

TEST_F(FennaryClient, LoginLogShowsNoPassword) {
  start("--login", "Connectionid=P|user1xyz\n");
  pv_errs errs;
  // The most detailed level is used so that request and reply both reach the log, where a leak
  // would show.
  errs.setLoggingFile(sandbox_.path("logs/security.log"), pv_errs::sev_debug3);
  const pv_security_options options;
  const pv_user user(5, "user1", "", 0, "", "", pv_user::USER_FENNARY, true);
  std::string id;
  int code = -1;
  EXPECT_TRUE(pv_fennary_client::validatePassword(errs, user, options, "s3cret", id, code));
  const std::string log = sandbox_.read("logs/security.log");
  EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
  // Neither the form the reply carries nor the session form reaches the log.
  for (const char* id : {"P|user1xyz", "P@user1_xyz", "user1xyz"}) EXPECT_EQ(log.find(id), std::string::npos) << log;
  // These two checks prove that the request and the reply were logged at all; with an empty log
  // the checks above would pass for nothing. The id is cut to its first four characters, P|us,
  // followed by dots.
  EXPECT_NE(log.find("password=***"), std::string::npos) << log;
  EXPECT_NE(log.find("Connectionid=P|us..."), std::string::npos) << log;
}

// A connection id, long enough to be shown by its first four characters, stays out of the
// error texts and the log of a check that the server does not answer.
TEST_F(FennaryClient, FailedCheckShowsNoConnectionId) {
  // The peer is started although it gets no request, because this writes options with a
  // well-formed address that nobody answers once the peer has stopped.
  start("--check", "logged_in=true\n");
  peerLog();  // the server is gone: the request fails
  pv_errs errs;
  errs.setLoggingFile(sandbox_.path("logs/security.log"), pv_errs::sev_debug3);
  const pv_security_options options;
  EXPECT_FALSE(pv_fennary_client::verifyConnection(errs, options, "Pref@user1_secretsuffix", 5));
  EXPECT_EQ(errs.getLastError(), 4373);
  // The log and all error texts are joined, so one search covers both places where the id could
  // appear.
  std::string texts = sandbox_.read("logs/security.log");
  for (int n = 1; n <= errs.getNumberOfErrors(); ++n) texts += errs.getErrorString(n) + "\n";
  // The failed request leaves its own error 2305, and the check adds 4373 after it as the last
  // error.
  EXPECT_NE(texts.find("2305"), std::string::npos) << texts;
  EXPECT_NE(texts.find("connectionid=Pref..."), std::string::npos) << texts;
  // The id is looked for as it is sent, without the underscore, as the session holds it, and by
  // its tail alone.
  for (const char* id : {"user1secretsuffix", "user1_secretsuffix", "secretsuffix"}) {
    EXPECT_EQ(texts.find(id), std::string::npos) << texts;
  }
}

// A check passes when the reply contains logged_in=true; an error element gives 4377.
TEST_F(FennaryClient, ConnectionCheckNeedsLoggedIn) {
  const struct {
    const char* reply;
    bool ok;
    int lastError;
  } cases[] = {{"state\r\nlogged_in=true\r\n", true, 4884}, {"<div class=error>expired</div>", false, 4377}};
  for (const auto& c : cases) {
    start("--check", c.reply);
    pv_errs errs;
    errs.setLoggingLevel(pv_errs::sev_debug3);
    const pv_security_options options;
    EXPECT_EQ(pv_fennary_client::verifyConnection(errs, options, "P@user1_xyz", 5), c.ok) << c.reply;
    EXPECT_EQ(errs.getLastError(), c.lastError) << c.reply;
    // The session form is turned back into the server's form before it is sent: @ becomes the bar
    // and the underscore is dropped, the reverse of the login.
    EXPECT_NE(peerLog().find("/rc?command=page&page=CheckLoginPV&connectionid=P|user1xyz&action=check"),
              std::string::npos);
  }
}

TEST_F(FennaryClient, ConnectionCheckSendsNothingWhenItCannot) {
  // The peer would answer with a success, so a check that got through would return true and leave
  // a request in the log.
  start("--check", "logged_in=true\n");
  const pv_security_options options;
  pv_errs noAt;
  // Without an @ the id cannot be turned back into the server's form, and the check gives up with
  // 4377.
  EXPECT_FALSE(pv_fennary_client::verifyConnection(noAt, options, "Puser1_xyz", 5));
  EXPECT_EQ(noAt.getLastError(), 4377);
  pv_errs inError;
  // An error handler that already holds an error stops the check before anything is sent, with the
  // same 4373 as a request that fails.
  inError.setError(2306, "x");
  EXPECT_FALSE(pv_fennary_client::verifyConnection(inError, options, "P@user1_xyz", 5));
  EXPECT_EQ(inError.getLastError(), 4373);
  // Both checks use the one peer, so its log is read once, after the second; reading it earlier
  // would stop the peer.
  EXPECT_EQ(peerLog().find("REQUEST"), std::string::npos);
}

}  // namespace
