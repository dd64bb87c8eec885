// Login sessions against the loopback peer: security on and off, the ways of logging in,
// session renewal, the login dialog and password questions, and what requests and the log
// carry.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "../peers/peer_process.h"
#include "server/login_dialog.h"
#include "pal/code_cvt.h"
#include "scripted_ui.h"
#include "server/server_session.h"

using namespace wizard;

namespace {

const std::string kTemp = std::string(HALVORN_TEST_TMP) + "/wizard";

class ServerSessionTest : public ::testing::Test {
 protected:
  halvorn_test::PeerProcess peer{"search_server_peer.py", kTemp};
  wiztest::ScriptedDesktop desktop;
  WizardContext context = desktop.context();
  ServerEntry entry;

  void SetUp() override { ASSERT_NE(peer.port(), 0); }

  // Points the entry at the peer's folder `words`, with user alice.
  void serve(const std::string& words, const std::wstring& user = L"alice") {
    entry.setUrl(PAL::fromUtf8(peer.baseUrl() + "/" + words + "/cgi"));
    entry.setUserName(user);
    entry.setPassword(L"pw");
  }

  // How often the peer's login script saw `action`.
  int count(const std::string& action) const { return wiztest::countInPeerLog(peer.log(), "ACTION " + action + " "); }
};

}  // namespace

TEST_F(ServerSessionTest, ServerWithoutLoginScriptIsUnsecured) {
  serve("nologin");
  ServerSession session(context);
  EXPECT_TRUE(session.reconnect(entry));
  EXPECT_FALSE(session.secured());
  EXPECT_TRUE(session.loggedIn());
  EXPECT_EQ(count("issecuritydisabled"), 1);
  EXPECT_EQ(count("login"), 0);
  EXPECT_EQ(session.sessionQuery(true), L"");
  EXPECT_TRUE(session.isPermitted(ServerSession::kTaskSearch));
}

TEST_F(ServerSessionTest, ServerWithSecurityOffIsUnsecured) {
  serve("open");
  ServerSession session(context);
  EXPECT_TRUE(session.reconnect(entry));
  EXPECT_FALSE(session.secured());
  EXPECT_EQ(count("login"), 0);
}

TEST_F(ServerSessionTest, SecuredServerLogsInWithTheStoredUser) {
  serve("sec");
  ServerSession session(context);
  EXPECT_TRUE(session.reconnect(entry));
  EXPECT_TRUE(session.secured());
  EXPECT_EQ(session.sessionId(), L"S1");
  EXPECT_EQ(count("login"), 1);
  EXPECT_EQ(count("ispermitted"), 1);  // the search permission
  EXPECT_NE(peer.log().find("PARAM username=alice"), std::string::npos);
  EXPECT_EQ(session.sessionQuery(true), L"&sessionID=S1");
  EXPECT_EQ(session.sessionQuery(false), L"sessionID=S1");
  EXPECT_NE(peer.log().find("PARAM sectask=20"), std::string::npos);
  EXPECT_NE(context.log->text().find(L"Connect user 'alice' to Parvex server '127.0.0.1:"), std::wstring::npos);
}

TEST_F(ServerSessionTest, EmptyUserTriesWebAuthenticationThenGuest) {
  serve("sec", L"");
  ServerSession session(context);
  EXPECT_TRUE(session.reconnect(entry));
  EXPECT_EQ(session.sessionId(), L"G1");
  const std::string log = peer.log();
  const std::size_t web = log.find("ACTION webauthentication 1");
  const std::size_t guest = log.find("ACTION guestlogin 1");
  ASSERT_NE(web, std::string::npos);
  ASSERT_NE(guest, std::string::npos);
  EXPECT_LT(web, guest);
  EXPECT_EQ(count("login"), 0);
}

TEST_F(ServerSessionTest, LoginWithAnEmptySessionIdFailsSayingSo) {
  serve("sec_emptysid");
  ServerSession session(context);
  session.attach(entry);
  EXPECT_FALSE(session.loginWithStoredCredentials());
  EXPECT_TRUE(session.secured());
  EXPECT_EQ(session.errorText(), L"The server's login answer holds no session id");
  EXPECT_EQ(session.sessionQuery(true), L"");
}

TEST_F(ServerSessionTest, ExpiredSessionIsRenewedOnceAndAskedOnceMore) {
  const struct {
    const char* words;
    bool permitted;
  } cases[] = {{"sec_refuse2", true}, {"sec_refuse2_refuse4", false}};
  for (const auto& c : cases) {
    halvorn_test::PeerProcess own{"search_server_peer.py", kTemp};
    ASSERT_NE(own.port(), 0);
    entry.setUrl(PAL::fromUtf8(own.baseUrl() + "/" + c.words + "/cgi"));
    entry.setUserName(L"alice");
    ServerSession session(context);
    ASSERT_TRUE(session.reconnect(entry)) << c.words;
    EXPECT_EQ(session.isPermitted(ServerSession::kTaskSearch), c.permitted) << c.words;
    const std::string log = own.log();
    EXPECT_NE(log.find("ACTION login 2"), std::string::npos) << c.words;
    EXPECT_EQ(log.find("ACTION login 3"), std::string::npos) << c.words;
    EXPECT_NE(log.find("ACTION ispermitted 4"), std::string::npos) << c.words;
    EXPECT_EQ(log.find("ACTION ispermitted 5"), std::string::npos) << c.words;
  }
}

TEST_F(ServerSessionTest, SessionThatNeverRenewsEndsWithoutLooping) {
  // Every question after the first is refused: the renewal's own question fails too.
  serve("sec_refuse2_refuse3_refuse4_refuse5_refuse6");
  ServerSession session(context);
  ASSERT_TRUE(session.reconnect(entry));
  EXPECT_FALSE(session.isPermitted(ServerSession::kTaskSearch));
  EXPECT_EQ(count("login"), 2);
  EXPECT_EQ(count("ispermitted"), 3);
}

TEST_F(ServerSessionTest, InvalidPasswordShowsTheLoginDialogOnce) {
  serve("sec_badpw");
  ServerSession session(context);
  EXPECT_FALSE(session.reconnect(entry));  // the scripted dialog is cancelled
  EXPECT_EQ(desktop.dialogs.count(LoginDialog::kTemplateId), 1);
  EXPECT_FALSE(session.loggedIn());
  EXPECT_EQ(session.failureKind(), ServerSession::kNoFailure);
}

// The login dialog names itself before it is opened: where no one can answer, the question is
// told by that name before the dialog runs. It printed "would ask: the dialog ''".
TEST_F(ServerSessionTest, TheLoginDialogIsNamedBeforeItOpens) {
  serve("sec_badpw");
  ServerSession session(context);
  EXPECT_FALSE(session.reconnect(entry));
  ASSERT_EQ(desktop.dialogs.captionsBeforeOpen.size(), desktop.dialogs.shown.size());
  for (std::size_t i = 0; i < desktop.dialogs.shown.size(); ++i)
    if (desktop.dialogs.shown[i] == LoginDialog::kTemplateId)
      EXPECT_EQ(desktop.dialogs.captionsBeforeOpen[i], L"Parvex Server Login - " + entry.host());
  EXPECT_EQ(desktop.dialogs.count(LoginDialog::kTemplateId), 1);
}

TEST_F(ServerSessionTest, ExpiredPasswordAsksToChangeIt) {
  serve("sec_pwexpired");
  desktop.messages.answers = {plat::ui::kAnswerNo};
  ServerSession session(context);
  EXPECT_FALSE(session.reconnect(entry));
  ASSERT_EQ(desktop.messages.shown.size(), 1u);
  EXPECT_EQ(desktop.messages.shown[0].text, L"Your password on the Parvex server '" + entry.host() +
                                                L"' has expired. Do you want to change password now?");
  EXPECT_EQ(desktop.messages.shown[0].buttons, plat::ui::MessageButtons::YesNo);
  EXPECT_EQ(desktop.dialogs.count(LoginDialog::kTemplateId), 0);

  desktop.messages.answers.push_back(plat::ui::kAnswerYes);
  EXPECT_FALSE(session.reconnect(entry));
  EXPECT_EQ(desktop.dialogs.count(LoginDialog::kTemplateId), 1);
}

TEST_F(ServerSessionTest, PasswordsReachTheServerIntactAndNeverTheLog) {
  serve("sec");
  const std::wstring password = L"a&b=c+d%e f#g";
  ServerSession session(context);
  session.attach(entry);
  ASSERT_TRUE(session.login(L"bob smith", password));
  ASSERT_TRUE(session.changePassword(entry, L"n&1", L"n&1"));
  const std::string log = peer.log();
  EXPECT_NE(log.find("PARAM password=a&b=c+d%e f#g\n"), std::string::npos) << log;
  EXPECT_NE(log.find("PARAM username=bob smith\n"), std::string::npos);
  EXPECT_NE(log.find("PARAM newpw1=n&1\n"), std::string::npos);
  EXPECT_NE(log.find("PARAM display=nothing\n"), std::string::npos);

  const std::wstring text = context.log->text();
  EXPECT_NE(text.find(L"login.pl?action=login&username=bob%20smith&password=****&display=nothing&onerrdisplay=nothing"),
            std::wstring::npos)
      << PAL::toUtf8(text);
  EXPECT_NE(text.find(L"&password=****&newpw1=*****&newpw2=*****&display"), std::wstring::npos);
  EXPECT_EQ(text.find(L"a&b"), std::wstring::npos);
  EXPECT_EQ(text.find(L"a%26b"), std::wstring::npos);
  EXPECT_EQ(text.find(L"n%261"), std::wstring::npos);
}

TEST_F(ServerSessionTest, LogNeverHoldsAWholeSessionId) {
  serve("sec");
  ServerSession session(context);
  ASSERT_TRUE(session.reconnect(entry));
  session.logout();
  const std::wstring text = context.log->text();
  EXPECT_EQ(text.find(L"sessionID=S1"), std::wstring::npos) << PAL::toUtf8(text);
  EXPECT_NE(text.find(L"action=logout&sessionID=..."), std::wstring::npos) << PAL::toUtf8(text);
  EXPECT_NE(peer.log().find("PARAM sessionID=S1"), std::string::npos);
}

// A session id holding a blank, "&" and ";" is masked whole in the logged answer of the login
// (the id runs to the end of its line there) and in every later request's address.
TEST_F(ServerSessionTest, OddSessionIdIsMaskedWholeInTheLog) {
  serve("sec_oddsid");
  ServerSession session(context);
  ASSERT_TRUE(session.reconnect(entry));
  EXPECT_EQ(session.sessionId(), L"S1 LONG&SESSION;ID42xyz");
  session.logout();
  const std::string text = PAL::toUtf8(context.log->text());
  EXPECT_NE(text.find("sessionID="), std::string::npos) << text;
  for (const char* piece : {"LONG", "SESSION;", "ID42", "xyz"}) EXPECT_EQ(text.find(piece), std::string::npos) << piece << "\n" << text;
}

// A logout that gets its status line and then nothing waits only the logout's own short limit,
// not the entry's time-out (the list time-out, here its default of 60 s): the session ends
// with the program, which must not wait for such a server.
TEST_F(ServerSessionTest, LogoutToASilentServerEndsAtItsOwnShortLimit) {
  serve("sec_slowout");
  entry.setTimeoutSeconds(60);
  ServerSession session(context);
  ASSERT_TRUE(session.reconnect(entry));
  auto logout = std::async(std::launch::async, [&session] { return session.logout(); });
  const bool ended =
      logout.wait_for(std::chrono::seconds(ServerSecurityClient::kLogoutTimeoutSeconds + 15)) == std::future_status::ready;
  EXPECT_TRUE(ended) << "the logout waited for the list time-out";
  EXPECT_FALSE(logout.get());
  EXPECT_EQ(count("logout"), 1);
  EXPECT_EQ(session.sessionId(), L"S1");  // not logged out: the id stays, as for any failed logout
}

TEST_F(ServerSessionTest, ProbeTellsWhetherSecurityIsOff) {
  const struct {
    const char* words;
    bool off;
    const wchar_t* errorText;
  } cases[] = {{"sec", true, L""}, {"open", false, L""}, {"nologin", false, L"http 404:Not Found"}};
  for (const auto& c : cases) {
    serve(c.words);
    ServerSession session(context);
    session.attach(entry);
    std::wstring id = L"old";
    EXPECT_EQ(session.probeSecurity(id), c.off) << c.words;
    EXPECT_EQ(id, L"") << c.words;
    EXPECT_EQ(session.errorText(), c.errorText) << c.words;
  }
}

TEST_F(ServerSessionTest, LoginDialogChangesTheExpiredPassword) {
  serve("sec_pwexpired");
  // Yes to the first question; No to the one that the login after the change brings.
  desktop.messages.answers = {plat::ui::kAnswerYes, plat::ui::kAnswerOk, plat::ui::kAnswerNo};
  desktop.dialogs.scripts[LoginDialog::kTemplateId] = [](plat::ui::DialogModel& dialog) {
    EXPECT_EQ(static_cast<LoginDialog&>(dialog).mode(), LoginDialog::kModeChangePassword);
    dialog.setText(LoginDialog::kNewPassword, L"new pw");
    dialog.setText(LoginDialog::kConfirmation, L"new pw");
    dialog.click(plat::ui::kIdOk);
  };
  ServerSession session(context);
  EXPECT_FALSE(session.reconnect(entry));
  ASSERT_EQ(desktop.messages.shown.size(), 3u);
  EXPECT_EQ(desktop.messages.shown[1].text,
            L"Password successfully changed for user 'alice' on server '" + entry.host() + L"'");
  EXPECT_EQ(entry.password(), L"new pw");
  EXPECT_NE(peer.log().find("PARAM newpw2=new pw\n"), std::string::npos);
  EXPECT_EQ(count("login"), 2);
}
