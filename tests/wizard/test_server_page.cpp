// The preference page of the search servers: the address check, the address list's buttons,
// what leaving and OK do with and without a change of server, and the "Test URL" report, run
// against the loopback search-server peer, which counts what it is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../peers/peer_process.h"
#include "pal/code_cvt.h"
#include "preferences/prop_page_parvex_server.h"
#include "scripted_ui.h"
#include "server/server_session.h"
#include "test_folder.h"
#include "preferences/text_entry_dialog.h"
#include "preferences/wizard_preferences.h"

using namespace wizard;
using Page = PropPageParvexServer;

namespace {

const std::string kTemp = std::string(HALVORN_TEST_TMP) + "/wizard";
// SetUp puts this address at index 0 of the list, so the first folder added by serve() is at index
// 1. The tests rely on both positions.
const std::wstring kMakerServer = L"http://www.parvex.example/cgi";

TEST(CheckServerUrl, NormalisesAndJudgesAddresses) {
  // Refused addresses are rewritten as well, which matters because the entry dialog shows the
  // rewritten text when it asks again. The scheme and the path ending are matched without regard
  // to case, while the spelling is kept; port 99999 is refused, being above 65535.
  const struct {
    const wchar_t* input;
    bool accepted;
    const wchar_t* normalised;
  } cases[] = {
      {L"host/parvex/cgi/", true, L"http://host/parvex/cgi"},
      {L"ftp://h/cgi", false, L"http://ftp://h/cgi"},
      {L"http://host/parvex/bin", false, L"http://host/parvex/bin"},
      {L"HTTPS://Host/Parvex/Cgi-Bin/", true, L"HTTPS://Host/Parvex/Cgi-Bin"},
      {L"http://host:8080/cgi", true, L"http://host:8080/cgi"},
      {L"http://host:99999/cgi", false, L"http://host:99999/cgi"},
      {L"http:///cgi", false, L"http:///cgi"},
      {L"", false, L"http://"},
  };
  for (const auto& c : cases) {
    // checkServerUrl() changes its argument in place, so each case works on a copy and checks both
    // the verdict and the new text.
    std::wstring text = c.input;
    EXPECT_EQ(Page::checkServerUrl(text), c.accepted) << PAL::toUtf8(c.input);
    EXPECT_EQ(text, c.normalised) << PAL::toUtf8(c.input);
  }
}

// A test first adds servers with serve(), then opens the page with shownPage(), operates its
// controls and finally calls leave() or confirm(). Results are read from `*preferences`, the
// shared session, the scripted desktop and the peer's log. The page works on `*preferences`, so
// that object must outlive it.
class ServerPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    makeTestFolderWithRegistry("wizserverpage");
    ASSERT_NE(peer.port(), 0);
    preferences = std::make_unique<WizardPreferences>();
    preferences->serverUrls = {kMakerServer};
    preferences->securityUser = L"alice";
    preferences->securityPassword = L"pw";
    preferences->httpAccess = 2;  // direct: no proxy of the environment between test and peer
    preferences->httpProtocol = 1;
    preferences->httpTimeout = 30;
    preferences->log = context.log;
    // The page gets the fixture's own session, so a test can see through `session` whether the
    // page logged in with it or left it alone.
    services.session = &session;
  }

  // Adds the peer's folder `words` as a server and makes entry `current` the current one.
  std::wstring serve(const std::string& words, int current) {
    const std::wstring url = PAL::fromUtf8(peer.baseUrl() + "/" + words + "/cgi");
    preferences->serverUrls.push_back(url);
    // `current` need not be the entry just added: serve("open", 0) leaves the maker's server
    // current, so choosing entry 1 on the page is a change of server, while serve("open", 1) opens
    // the page on the peer.
    preferences->currentServerIndex = current;
    return url;
  }

  std::unique_ptr<Page> shownPage() {
    auto page = std::make_unique<Page>(context, *preferences, services);
    page->activate();
    return page;
  }

  // How often the peer saw `action` (login actions, "get_params", "version").
  int count(const std::string& action) const { return wiztest::countInPeerLog(peer.log(), "ACTION " + action + " "); }
  int requests() const { return wiztest::countInPeerLog(peer.log(), "REQUEST "); }

  // Answers the address entry with `answers` in turn (then cancels), recording what it showed.
  void answerUrls(const std::vector<std::wstring>& answers) {
    // The script runs later, when the dialog opens, so it holds its own copy of `answers`. The
    // position is kept in the member `answered` and so carries over from one dialog to the next.
    desktop.dialogs.scripts[TextEntryDialog::kTemplateId] = [this, answers](plat::ui::DialogModel& dialog) {
      shownUrls.push_back(dialog.text(TextEntryDialog::kEdit));
      if (answered >= answers.size()) return;
      dialog.changeText(TextEntryDialog::kEdit, answers[answered++]);
      dialog.click(plat::ui::kIdOk);
    };
  }

  halvorn_test::PeerProcess peer{"search_server_peer.py", kTemp};
  wiztest::ScriptedDesktop desktop;
  WizardContext context = desktop.context();
  ServerSession session{context};
  PreferenceServices services;
  std::unique_ptr<WizardPreferences> preferences;
  std::vector<std::wstring> shownUrls;
  std::size_t answered = 0;
};

TEST_F(ServerPageTest, TheMakersServerCanBeNeitherEditedNorRemoved) {
  serve("open", 0);
  auto page = shownPage();
  EXPECT_EQ(page->control(Page::kServerList).selection, 0);
  EXPECT_FALSE(page->isEnabled(Page::kEditUrl));
  EXPECT_FALSE(page->isEnabled(Page::kRemoveUrl));
  // Clicks on the disabled buttons must have no effect at all: no dialog, no question, and still
  // two servers.
  page->click(Page::kEditUrl);
  page->click(Page::kRemoveUrl);
  EXPECT_TRUE(desktop.dialogs.shown.empty());
  EXPECT_TRUE(desktop.messages.shown.empty());
  EXPECT_EQ(page->servers().size(), 2u);

  page->choose(Page::kServerList, 1);
  EXPECT_TRUE(page->isEnabled(Page::kEditUrl));
  EXPECT_TRUE(page->isEnabled(Page::kRemoveUrl));
  page->choose(Page::kServerList, 0);
  EXPECT_FALSE(page->isEnabled(Page::kEditUrl));
}

TEST_F(ServerPageTest, AddUrlRefusesBadAddressesAndSkipsListedOnes) {
  auto page = shownPage();
  answerUrls({L"ftp://h/cgi", L"Other.Host/parvex/cgi/"});
  page->click(Page::kAddUrl);
  EXPECT_EQ(shownUrls, (std::vector<std::wstring>{L"http://", L"http://ftp://h/cgi"}));
  ASSERT_EQ(desktop.messages.shown.size(), 1u);
  EXPECT_EQ(desktop.messages.shown[0].text, L"URL is either invalid or not a Parvex Server");
  EXPECT_EQ(desktop.messages.shown[0].icon, plat::ui::MessageIcon::Error);
  EXPECT_EQ(page->servers(), (std::vector<std::wstring>{kMakerServer, L"http://Other.Host/parvex/cgi"}));
  EXPECT_EQ(page->control(Page::kServerList).selection, 1);
  EXPECT_TRUE(page->isEnabled(Page::kRemoveUrl));

  shownUrls.clear();
  // Without this reset `answered` would still be 2, past the single new answer, and the dialog
  // would be cancelled before the duplicate was tried.
  answered = 0;
  // This differs from the listed address only in case, so it counts as the same server.
  answerUrls({L"HTTP://other.host/parvex/CGI"});
  page->click(Page::kAddUrl);
  EXPECT_EQ(shownUrls.size(), 1u);  // accepted, so not asked again, and not added
  EXPECT_EQ(page->servers().size(), 2u);
}

TEST_F(ServerPageTest, EditAndRemoveWorkOnTheSelectedAddress) {
  serve("open", 1);
  auto page = shownPage();
  answerUrls({L"edited/cgi"});
  // Editing replaces the entry in place: the list keeps its two servers and entry 1 stays
  // selected.
  page->click(Page::kEditUrl);
  ASSERT_EQ(page->servers().size(), 2u);
  EXPECT_EQ(page->servers()[1], L"http://edited/cgi");
  EXPECT_EQ(page->control(Page::kServerList).selection, 1);

  // The first removal is declined and must leave the list alone; the second is confirmed, and the
  // selection falls back to entry 0.
  desktop.messages.answers = {plat::ui::kAnswerNo, plat::ui::kAnswerYes};
  page->click(Page::kRemoveUrl);
  EXPECT_EQ(page->servers().size(), 2u);
  page->click(Page::kRemoveUrl);
  EXPECT_EQ(page->servers(), std::vector<std::wstring>{kMakerServer});
  EXPECT_EQ(page->control(Page::kServerList).selection, 0);
  EXPECT_EQ(desktop.messages.shown[1].text, L"Are you sure you want to delete 'http://edited/cgi'?");
  EXPECT_EQ(desktop.messages.shown[1].buttons, plat::ui::MessageButtons::YesNo);
}

TEST_F(ServerPageTest, LeavingUnchangedContactsNoServerAndOkContactsItOnce) {
  serve("open", 1);
  auto page = shownPage();
  page->type(Page::kProxy, L"proxy.example:3128");
  // The number is read out of surrounding text: " 45 seconds" is stored as 45.
  page->type(Page::kTimeout, L" 45 seconds");
  page->setChecked(Page::kHttp10, true);
  page->setChecked(Page::kHttp11, false);
  page->choose(Page::kAccess, 1);  // the sorted list: Direct, Proxy, Registry Default
  // The changed connection settings are stored, but as server and user are the same, no request is
  // sent.
  EXPECT_TRUE(page->leave());
  EXPECT_EQ(requests(), 0);
  EXPECT_EQ(preferences->httpProxy, L"proxy.example:3128");
  EXPECT_EQ(preferences->httpTimeout, 45);
  EXPECT_EQ(preferences->httpProtocol, 0);
  // The stored value is not the list position: position 1 stands for 3, as position 0 stands for
  // 2, the value set in SetUp.
  EXPECT_EQ(preferences->httpAccess, 3);

  page->activate();
  page->choose(Page::kAccess, 0);  // direct again, for the peer
  // Unlike leaving, OK checks the server even though it has not changed: one security question and
  // one parameter fetch.
  EXPECT_TRUE(page->confirm());
  EXPECT_EQ(count("issecuritydisabled"), 1);
  EXPECT_EQ(count("get_params"), 1);
}

TEST_F(ServerPageTest, ChangedServerLogsInFetchesListsAndIsLogged) {
  const std::wstring url = serve("open", 0);
  auto page = shownPage();
  page->choose(Page::kServerList, 1);
  EXPECT_TRUE(page->leave());
  EXPECT_EQ(preferences->currentServerIndex, 1);
  EXPECT_EQ(count("issecuritydisabled"), 1);
  EXPECT_EQ(count("get_params"), 1);
  EXPECT_EQ(preferences->serverDatabases, std::vector<std::wstring>{L"SwissProt"});
  EXPECT_NE(context.log->text().find(L"Parvex server changed to '" + url + L"'"), std::wstring::npos);
  EXPECT_TRUE(desktop.messages.shown.empty());

  // OK after the change was checked on leaving does not check it again.
  EXPECT_TRUE(page->confirm());
  EXPECT_EQ(count("issecuritydisabled"), 1);
}

TEST_F(ServerPageTest, ChangedUserOnSecuredServerLogsInAgainWithIt) {
  serve("sec", 1);
  auto page = shownPage();
  // The server stays the same here; the new user name alone is enough to make leaving log in
  // again.
  page->type(Page::kUser, L"bob");
  EXPECT_TRUE(page->leave());
  EXPECT_EQ(count("login"), 1);
  EXPECT_NE(peer.log().find("PARAM username=bob"), std::string::npos);
  EXPECT_EQ(session.sessionId(), L"S1");
  EXPECT_EQ(preferences->serverDatabases, (std::vector<std::wstring>{L"SwissProt", L"NCBInr"}));
}

TEST_F(ServerPageTest, FailuresKeepTheUserOnThePage) {
  // The first message holds "%s" for the full address. The second is only the beginning of the
  // expected text, because the peer's port and what follows it are not fixed.
  const struct {
    const char* words;
    const wchar_t* message;
    plat::ui::MessageIcon icon;
  } cases[] = {
      {"phtml", L"Error accessing specified Parvex Server '%s'.\nPlease specify another one.",
       plat::ui::MessageIcon::Error},
      {"sec_badpw", L"Login to Parvex Server '127.0.0.1:", plat::ui::MessageIcon::Error},
  };
  for (const auto& c : cases) {
    // Fresh preferences are needed for each case. With the old list the second folder would land
    // at index 2, and choosing entry 1 would test the first folder again.
    SetUp();
    desktop.messages.shown.clear();
    const std::wstring url = serve(c.words, 0);
    auto page = shownPage();
    page->choose(Page::kServerList, 1);
    // Focus is moved off the list first, so finding it there afterwards proves that the failed
    // leave() put it back.
    page->setFocus(0);
    EXPECT_FALSE(page->leave()) << c.words;
    EXPECT_EQ(page->focus(), Page::kServerList) << c.words;
    ASSERT_EQ(desktop.messages.shown.size(), 1u) << c.words;
    std::wstring expected = c.message;
    const std::size_t slot = expected.find(L"%s");
    if (slot != std::wstring::npos) expected.replace(slot, 2, url);
    // rfind() with position 0 can only match at the very start, so this tests that the message
    // begins with `expected`.
    EXPECT_EQ(desktop.messages.shown[0].text.rfind(expected, 0), 0u) << c.words;
    EXPECT_EQ(desktop.messages.shown[0].icon, c.icon) << c.words;
    EXPECT_EQ(context.log->text().find(L"Parvex server changed"), std::wstring::npos) << c.words;
  }
}

TEST_F(ServerPageTest, TestUrlReportsWhatTheServerSaysAboutItself) {
  // The warning icon is for a server that cannot be reached; a refused login is still reported as
  // information, since the server itself answered. Of a long session id only the first four
  // characters appear, as in 'S1LO...', and other ids show as '...' alone.
  const struct {
    const char* words;
    plat::ui::MessageIcon icon;
    const wchar_t* report;
  } cases[] = {
      {"open_opensid", plat::ui::MessageIcon::Information, L"Parvex Server OK\nParvex Server Security disabled"},
      {"open", plat::ui::MessageIcon::Information, L"Parvex Server OK"},
      {"sec_longsid", plat::ui::MessageIcon::Information,
       L"Parvex Server OK\nParvex Sever Security enabled\nUser 'alice' successfully logged in on Parvex server.\n"
       L"SessionID 'S1LO...' is assigned\nPMF searches are permitted"},
      // A session id of characters beyond ASCII is shortened and logged without harm.
      {"sec_accentsid", plat::ui::MessageIcon::Information,
       L"Parvex Server OK\nParvex Sever Security enabled\nUser 'alice' successfully logged in on Parvex server.\n"
       L"SessionID '...' is assigned\nPMF searches are permitted"},
      {"sec_nopmf", plat::ui::MessageIcon::Information,
       L"Parvex Server OK\nParvex Sever Security enabled\nUser 'alice' successfully logged in on Parvex server.\n"
       L"SessionID '...' is assigned\nPMF searches are not permitted"},
      {"sec_badpw", plat::ui::MessageIcon::Information,
       L"Parvex Server OK\nParvex Sever Security enabled\nLogin failed with reason 'Invalid password'"},
      {"phtml", plat::ui::MessageIcon::Warning, L"Can't access Parvex server (Reason 'http 200:OK')."},
  };
  for (const auto& c : cases) {
    // As the preferences are rebuilt, each folder is entry 1, the current one. Otherwise index 1
    // would keep pointing at the first case's folder.
    SetUp();
    desktop.messages.shown.clear();
    serve(c.words, 1);
    auto page = shownPage();
    // Counted after the page is shown, so that only a wait cursor begun by the click can raise it.
    const int cursors = desktop.cursor.begun;
    page->click(Page::kTestUrl);
    EXPECT_GT(desktop.cursor.begun, cursors) << c.words;
    ASSERT_EQ(desktop.messages.shown.size(), 1u) << c.words;
    EXPECT_EQ(desktop.messages.shown[0].text, c.report) << c.words;
    EXPECT_EQ(desktop.messages.shown[0].icon, c.icon) << c.words;
  }
  // The whole session id is shown nowhere, logged nowhere.
  EXPECT_EQ(context.log->text().find(L"S1LONGSESSIONID42"), std::wstring::npos);
}

TEST_F(ServerPageTest, TestUrlLogsTheTemporarySessionOut) {
  serve("sec_longsid", 1);
  auto page = shownPage();
  page->click(Page::kTestUrl);
  // The test logs in with a session of its own, and has to end it on the server again.
  EXPECT_EQ(count("logout"), 1);
  EXPECT_EQ(session.sessionId(), L"");  // the application's session is not touched
}

}  // namespace
