// Server entries: address, host and copies, the parser library's settings, and the two checks
// against the loopback peer.
#include <gtest/gtest.h>

#include <string>

#include "../peers/peer_process.h"
#include "pal/code_cvt.h"
#include "core/pv_connection_settings.h"
#include "scripted_ui.h"
#include "server/server_entry.h"

using namespace wizard;
using halvorn::pv_connection_settings;

namespace {

const std::string kTemp = std::string(HALVORN_TEST_TMP) + "/wizard";

// Google Test builds a fresh fixture for each test, so every test has its own peer process and its
// dialog and cursor counts begin anew. Members are built in the order they are declared: `desktop`
// must stay above `context`, which is made from it.
class ServerEntryCheck : public ::testing::Test {
 protected:
  halvorn_test::PeerProcess peer{"search_server_peer.py", kTemp};
  wiztest::ScriptedDesktop desktop;
  WizardContext context = desktop.context();

  // A fatal failure in SetUp keeps the test body from running, so a peer without a port is
  // reported here and not as a string of failed server checks.
  void SetUp() override { ASSERT_NE(peer.port(), 0); }

  // An entry for the peer's folder `words` (the behaviour of its scripts).
  ServerEntry entry(const std::string& words) const {
    // The folder name selects the reply: entry("pok") points at `<base>/pok/cgi`, and the entry
    // then asks for scripts below it, such as `/pok/cgi/get_params.pl`.
    ServerEntry made(PAL::fromUtf8(peer.baseUrl() + "/" + words + "/cgi"));
    made.setAccessMode(0);
    return made;
  }
};

}  // namespace

TEST(ServerEntry, UrlGetsASlashAndGivesHostAndHostKey) {
  // The host key is the host with its colon turned into a dash, so "h:8080" gives "h-8080". Port
  // 80 is dropped from host and key but stays in the stored address, and an address that already
  // ends in a slash gets no second one.
  const struct {
    const wchar_t* url;
    const wchar_t* stored;
    const wchar_t* host;
    const wchar_t* key;
  } cases[] = {
      {L"http://h:8080/parvex/cgi", L"http://h:8080/parvex/cgi/", L"h:8080", L"h-8080"},
      {L"http://h/parvex/cgi/", L"http://h/parvex/cgi/", L"h", L"h"},
      {L"http://h:80/cgi", L"http://h:80/cgi/", L"h", L"h"},
  };
  for (const auto& c : cases) {
    const ServerEntry entry(c.url);
    EXPECT_EQ(entry.url(), c.stored);
    EXPECT_EQ(entry.host(), c.host);
    EXPECT_EQ(entry.hostKey(), c.key);
    EXPECT_EQ(entry.checkState(), ServerEntry::kNotChecked);
  }
}

TEST(ServerEntry, CopyKeepsCredentialsButTheDefaultAccessSettings) {
  ServerEntry entry(L"http://h:8080/cgi");
  entry.setUserName(L"alice");
  entry.setPassword(L"secret");
  entry.setProxyServer(L"proxy:3128");
  entry.setAccessMode(2);
  entry.setHttpMode(0);
  entry.setTimeoutSeconds(15);
  // Both ways of copying are tried, directly and through make_shared. The access settings must
  // come back as 1, 2, 0 and an empty proxy, although the source holds 2, 0, 15 and "proxy:3128".
  for (const ServerEntry& copy : {ServerEntry(entry), *std::make_shared<ServerEntry>(entry)}) {
    EXPECT_EQ(copy.url(), entry.url());
    EXPECT_EQ(copy.userName(), L"alice");
    EXPECT_EQ(copy.password(), L"secret");
    EXPECT_EQ(copy.accessMode(), 1);
    EXPECT_EQ(copy.httpMode(), 2);
    EXPECT_EQ(copy.timeoutSeconds(), 0);
    EXPECT_EQ(copy.proxyServer(), L"");
  }
  // Code that needs a copy with the same proxy, access mode and time-out has to ask for it by this
  // call, since plain copying resets them.
  const std::shared_ptr<ServerEntry> bound = entry.withAccessSettings();
  EXPECT_EQ(bound->accessMode(), 2);
  EXPECT_EQ(bound->proxyServer(), L"proxy:3128");
  EXPECT_EQ(bound->timeoutSeconds(), 15);
}

TEST(ServerEntry, ApplyToSetsTheLibrarySettings) {
  // The values differ from row to row, so a setting that is left at a fixed value or swapped with
  // another shows up. The last row pairs a proxy address with access mode 1: the address must be
  // handed over even then.
  const struct {
    int access;
    const wchar_t* proxy;
    int http;
    int timeout;
  } cases[] = {{0, L"", 1, 20}, {1, L"", 2, 0}, {2, L"proxy:3128", 0, 45}, {1, L"proxy:3128", 1, 5}};
  for (const auto& c : cases) {
    ServerEntry entry(L"http://h/cgi");
    entry.setAccessMode(c.access);
    entry.setProxyServer(c.proxy);
    entry.setHttpMode(c.http);
    entry.setTimeoutSeconds(c.timeout);
    pv_connection_settings settings;
    entry.applyTo(&settings);
    EXPECT_EQ(settings.getProxyServerType(), c.access);
    EXPECT_EQ(settings.getProxyServer(), PAL::toUtf8(c.proxy));
    EXPECT_EQ(settings.getHttpProtocol(), c.http);
    EXPECT_EQ(settings.getConnectionTimeout(), c.timeout);
  }
  // A null target must be accepted; there is nothing to compare afterwards, the call only has to
  // return.
  ServerEntry(L"http://h/cgi").applyTo(nullptr);
}

TEST_F(ServerEntryCheck, ParameterScriptAnswersInPlainTextOrWithAPage) {
  ServerEntry plain = entry("pok");
  EXPECT_EQ(plain.checkParameterScript(context), ServerEntry::kAnswers);
  EXPECT_EQ(plain.statusText(), L"");
  ServerEntry page = entry("phtml");
  // The HTTP status alone does not decide: the peer replies 200 here too, yet the entry counts as
  // not reachable, and the status text keeps "http 200:OK" as the reason.
  EXPECT_EQ(page.checkParameterScript(context), ServerEntry::kNotReachable);
  EXPECT_EQ(page.statusText(), L"http 200:OK");
  // Both went through the progress dialog under the wait cursor.
  EXPECT_EQ(desktop.dialogs.count(RequestProgressDialog::kTemplateId), 2);
  // Two checks begin the wait cursor twice, and a depth of 0 shows that each begin was matched by
  // an end, also for the check that failed.
  EXPECT_EQ(desktop.cursor.begun, 2);
  EXPECT_EQ(desktop.cursor.depth, 0);
  EXPECT_EQ(wiztest::requestHeader(peer.log(), "GET /pok/cgi/get_params.pl HTTP/1.1", "User-Agent"), "Strovel");
}

TEST_F(ServerEntryCheck, UnreachableServerGivesStateTwo) {
  ServerEntry missing = entry("x");
  // The folder given to entry() is irrelevant here, because the address is replaced before the
  // first request.
  missing.setUrl(PAL::fromUtf8(peer.baseUrl() + "/notfound/cgi"));
  EXPECT_EQ(missing.checkVersion(context), ServerEntry::kNotReachable);
  EXPECT_EQ(missing.statusText(), L"http 404:Not Found");
}

TEST_F(ServerEntryCheck, VersionReplies) {
  // `atLeast21` is the answer for 2.1 with -1 as third part. 2.0.9 fails because its second part 0
  // is below 1, whatever the 9 says; 3.0.0 passes on its first part. An empty version is never
  // high enough, even if the server answers.
  const struct {
    const char* words;
    int state;
    const wchar_t* version;
    bool atLeast21;
  } cases[] = {
      {"vx210", ServerEntry::kAnswers, L"2.0.0", false},  // and login.pl answers 404
      {"vat0", ServerEntry::kAnswers, L"", false},
      {"v215", ServerEntry::kAnswers, L"2.1.5", true},
      {"v300", ServerEntry::kAnswers, L"3.0.0", true},
      {"v209", ServerEntry::kAnswers, L"2.0.9", false},
      {"vproblem", ServerEntry::kReportsProblem, L"", false},
  };
  for (const auto& c : cases) {
    ServerEntry server = entry(c.words);
    EXPECT_EQ(server.checkVersion(context), c.state) << c.words;
    EXPECT_EQ(server.version(), c.version) << c.words;
    EXPECT_EQ(server.versionAtLeast(context, 2, 1, -1), c.atLeast21) << c.words;
  }
  EXPECT_NE(peer.log().find("GET /vx210/cgi/login.pl?issecurityenabled "), std::string::npos);
  ServerEntry problem = entry("vproblem");
  problem.checkVersion(context);
  EXPECT_EQ(problem.statusText(), L"<HTML>There is a problem with the server</HTML>");
}

TEST_F(ServerEntryCheck, VersionAtLeastAsksTheServerOnceAndComparesEachPart) {
  // No checkVersion() comes first: the first versionAtLeast() has to fetch the version itself.
  ServerEntry server = entry("v215");
  EXPECT_TRUE(server.versionAtLeast(context, 2, 1, 5));
  EXPECT_FALSE(server.versionAtLeast(context, 2, 1, 6));
  EXPECT_FALSE(server.versionAtLeast(context, 2, 2, -1));
  // The first differing part decides: 2 is above 1, so 2.1.5 passes although 1 and 5 are both
  // below 9.
  EXPECT_TRUE(server.versionAtLeast(context, 1, 9, 9));
  EXPECT_FALSE(server.versionAtLeast(context, 3, -1, -1));
  // Five comparisons, one progress dialog: the later four used the version already fetched.
  EXPECT_EQ(desktop.dialogs.count(RequestProgressDialog::kTemplateId), 1);
}

TEST_F(ServerEntryCheck, WithoutAMainWindowTheCheckRunsWithoutADialog) {
  WizardContext early = desktop.context(false);
  ServerEntry server = entry("v215");
  EXPECT_EQ(server.checkVersion(early), ServerEntry::kAnswers);
  EXPECT_EQ(server.version(), L"2.1.5");
  EXPECT_TRUE(desktop.dialogs.shown.empty());
}
