// The wizard against a misbehaving search server (tests/peers/hostile_server_peer.py): replies
// far larger than any script's answer, lists without end or cut short, answers that trickle in
// for ever, and a password in the server's address. Every request stays bounded in memory and
// time, and refuses what it cannot use with its own error.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../peers/peer_process.h"
#include "limited_child.h"
#include "pal/code_cvt.h"
#include "preferences/wizard_preferences.h"
#include "scripted_ui.h"
#include "server/http_get_request.h"
#include "server/parameter_list_request.h"
#include "server/server_entry.h"
#include "server/server_parameter_lists.h"
#include "wizard_test_support.h"

using namespace wizard;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kTemp = std::string(HALVORN_TEST_TMP) + "/wizard";
constexpr rlim_t kMemoryLimit = 512u << 20;

class HostileServerTest : public ::testing::Test {
 protected:
  halvorn_test::PeerProcess peer{"hostile_server_peer.py", kTemp};
  wiztest::ScriptedDesktop desktop;
  wiztest::RecordingWindow window;

  void SetUp() override { ASSERT_NE(peer.port(), 0); }

  // The server address whose first folder selects the peer's behaviour.
  std::wstring serverUrl(const std::string& behaviour) const {
    return PAL::fromUtf8(peer.baseUrl() + "/" + behaviour + "/cgi/");
  }

  ServerEntry entry(const std::string& behaviour, int32_t timeoutSeconds = 0) const {
    ServerEntry made(serverUrl(behaviour));
    made.setAccessMode(0);
    made.setTimeoutSeconds(timeoutSeconds);
    return made;
  }

  // The plain-text lists of `behaviour` with the list limit `limitSeconds`, on the worker.
  std::shared_ptr<ParameterListRequest> lists(const std::string& behaviour, RequestResult& result,
                                              int32_t limitSeconds = 60) {
    auto settings = std::make_shared<ServerConnectionSettings>();
    settings->serverUrl = serverUrl(behaviour);
    settings->accessType = 2;
    settings->listTimeoutSeconds = limitSeconds;
    auto request =
        std::make_shared<ParameterListRequest>(settings, std::make_shared<ServerMessageTarget>(window.window()));
    auto block = std::make_shared<RequestThreadBlock>(request);
    EXPECT_TRUE(wiztest::runOnWorker(block));
    result = block->result;
    return request;
  }
};

std::string narrow(const std::wstring& text) { return PAL::toUtf8(text); }

}  // namespace

// A version check answered with 4 MB: refused with the request's own error, nothing of it kept
// as the version, and the log holds only an excerpt.
TEST_F(HostileServerTest, OversizedScriptReplyIsRefusedAndLoggedAsAnExcerpt) {
  const WizardContext context = desktop.context(false);
  ServerEntry server = entry("big/4194304");
  EXPECT_EQ(server.checkVersion(context), ServerEntry::kNotReachable);
  EXPECT_EQ(server.version(), L"");
  EXPECT_NE(server.statusText().find(L"reply larger than"), std::wstring::npos) << narrow(server.statusText());
  EXPECT_LT(context.log->text().size(), 64u * 1024u);
}

// 64 MB answering the version check: the old reading kept it several times over and ran out
// of memory; it is now refused with its own error within a 512 MB address space.
TEST_F(HostileServerTest, HugeScriptReplyFitsInASmallAddressSpace) {
  if (kSanitizedBuild) GTEST_SKIP() << "address-space limits cannot be tested under AddressSanitizer";
  const std::wstring url = serverUrl("big/67108864");
  const int status = runWithMemoryLimit(kMemoryLimit, [&] {
    wiztest::ScriptedDesktop childDesktop;
    ServerEntry server(url);
    server.setAccessMode(0);
    const bool refused = server.checkVersion(childDesktop.context(false)) == ServerEntry::kNotReachable &&
                         server.statusText().find(L"reply larger than") != std::wstring::npos;
    return refused ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

// Lists that are no lists: too many entries, cut short inside the last section, answered with
// HTTP 500, or stalled. None counts as complete.
TEST_F(HostileServerTest, BrokenParameterListsAreRefused) {
  const struct {
    const char* behaviour;
    RequestResult result;
  } cases[] = {
      {"manydb/200000", WIZ_E_WRONG_PARAMETERS},
      {"cut", WIZ_E_WRONG_PARAMETERS},
      {"e500", WIZ_E_OPEN_REQUEST},
      {"stall", WIZ_E_WRONG_PARAMETERS},
  };
  for (const auto& c : cases) {
    RequestResult result = kRequestOk;
    const auto request = lists(c.behaviour, result, 2);
    EXPECT_EQ(result, c.result) << c.behaviour;
    EXPECT_LE(request->databases().size(), kMaxParameterListEntries) << c.behaviour;
    EXPECT_EQ(window.progress().back(), std::make_pair(100, static_cast<int>(kStateFailed))) << c.behaviour;
  }
}

// 64 MB of one-word database lines (about 22 million): the old reading kept every one of them
// (gigabytes) and called it a success.
TEST_F(HostileServerTest, EndlessDatabaseListFitsInASmallAddressSpace) {
  if (kSanitizedBuild) GTEST_SKIP() << "address-space limits cannot be tested under AddressSanitizer";
  const std::wstring url = serverUrl("manydb/22369621");
  const int status = runWithMemoryLimit(kMemoryLimit, [&] {
    auto settings = std::make_shared<ServerConnectionSettings>();
    settings->serverUrl = url;
    settings->accessType = 2;
    ParameterListRequest request(settings, std::make_shared<ServerMessageTarget>(nullptr));
    return request.run() == WIZ_E_WRONG_PARAMETERS ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

// A failed retrieval keeps the lists and the user's choices: "Oxidation (M)", which the cut
// list no longer reaches, stays chosen.
TEST_F(HostileServerTest, FailedRetrievalKeepsTheStoredChoices) {
  for (const char* behaviour : {"cut", "e500"}) {
    SCOPED_TRACE(behaviour);
    WizardPreferences preferences;
    preferences.serverUrls = {serverUrl(behaviour)};
    preferences.currentServerIndex = 0;
    preferences.httpAccess = 2;
    preferences.listTimeout = 5;
    preferences.variableModifications = {L"Oxidation (M)"};
    preferences.fixedModifications = {L"Carbamidomethyl (C)"};
    preferences.serverModifications = {L"Oxidation (M)", L"Carbamidomethyl (C)"};
    preferences.database = L"NCBInr";
    preferences.serverDatabases = {L"NCBInr"};
    auto target = std::make_shared<ServerMessageTarget>(window.window());
    EXPECT_NE(preferences.retrieveServerParameters(target, nullptr, nullptr), kRequestOk);
    EXPECT_EQ(preferences.variableModifications, std::vector<std::wstring>{L"Oxidation (M)"});
    EXPECT_EQ(preferences.fixedModifications, std::vector<std::wstring>{L"Carbamidomethyl (C)"});
    EXPECT_EQ(preferences.serverModifications, (std::vector<std::wstring>{L"Oxidation (M)", L"Carbamidomethyl (C)"}));
    EXPECT_EQ(preferences.database, L"NCBInr");
  }
}

// A reply that trickles in never waits long for its next byte; the list limit still bounds the
// whole request, for the plain-text lists and for the server check alike.
TEST_F(HostileServerTest, TricklingRepliesEndAtTheListLimit) {
  auto started = Clock::now();
  RequestResult result = kRequestOk;
  lists("trickle", result, 1);
  EXPECT_EQ(result, WIZ_E_WRONG_PARAMETERS);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(30));

  started = Clock::now();
  ServerEntry server = entry("trickle", 1);
  EXPECT_EQ(server.checkParameterScript(desktop.context(false)), ServerEntry::kNotReachable);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(30));
}

// The five files of the session lists share one deadline: a server that trickles each of them
// holds the retrieval no longer than the limit (the old one waited up to 600 s per file).
TEST_F(HostileServerTest, SessionListsShareOneDeadline) {
  const WizardContext context = desktop.context(false);
  ServerEntry server = entry("trickle", 2);
  ServerParameterLists parameterLists(context.log);
  const auto started = Clock::now();
  EXPECT_FALSE(parameterLists.retrieve(server, nullptr));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(30));
  EXPECT_TRUE(parameterLists.databases().empty());
}

// A transfer that breaks off after its status line reports its own failure, not the status.
TEST_F(HostileServerTest, TransferCutAfterTheStatusReportsItsOwnFailure) {
  auto log = std::make_shared<ApplicationLog>();
  const ServerEntry server = entry("cut");
  HttpGetRequest request(server.withAccessSettings(), log);
  request.getText(server.url() + L"get_params.pl", L"");
  EXPECT_TRUE(request.failed());
  EXPECT_EQ(request.statusCode(), 200);
  EXPECT_NE(request.errorText(), L"http 200:OK");
  EXPECT_FALSE(request.errorText().empty());
}

// A version part above 2^31 compares as the large number it is.
TEST_F(HostileServerTest, LargeVersionPartsDoNotWrap) {
  const WizardContext context = desktop.context(false);
  ServerEntry server = entry("v4g");
  EXPECT_TRUE(server.versionAtLeast(context, 2, 1, -1));
  EXPECT_EQ(server.version(), L"4294967298.0.0");
  EXPECT_TRUE(server.versionAtLeast(context, 4294, 0, 0));
}

// A password in the server's address never reaches the log, the texts shown or the error
// texts of the parser library.
TEST_F(HostileServerTest, PasswordOfTheServerAddressIsMaskedEverywhere) {
  const WizardContext context = desktop.context(false);
  const std::string secret = "s3cretPW";
  const std::wstring url = PAL::fromUtf8("http://alice:" + secret + "@127.0.0.1:" + std::to_string(peer.port()) +
                                         "/v4g/cgi/");
  ServerEntry server(url);
  server.setAccessMode(0);
  EXPECT_EQ(server.checkVersion(context), ServerEntry::kAnswers);
  ServerEntry lists(PAL::fromUtf8("http://alice:" + secret + "@127.0.0.1:" + std::to_string(peer.port()) + "/e500/cgi/"));
  lists.setAccessMode(0);
  ServerParameterLists parameterLists(context.log);
  EXPECT_FALSE(parameterLists.retrieve(lists, nullptr));
  EXPECT_EQ(narrow(parameterLists.errorText()).find(secret), std::string::npos) << narrow(parameterLists.errorText());
  const std::string logged = narrow(context.log->text());
  EXPECT_NE(logged.find("Open URL 'http://alice:***@127.0.0.1:"), std::string::npos) << logged;
  EXPECT_NE(logged.find("Error returned while getting"), std::string::npos) << logged;
  EXPECT_EQ(logged.find(secret), std::string::npos) << logged;
}

// Escape on "Connecting to Parvex Server" ends the request itself, not only the dialog: the
// worker is done within a second or two, although the server would trickle for a minute.
TEST_F(HostileServerTest, EscapeEndsTheRunningRequest) {
  const WizardContext context = desktop.context();
  auto request = std::make_shared<HttpGetRequest>(entry("trickle", 60).withAccessSettings(), context.log);
  RequestProgressDialog dialog(context);
  dialog.setRequest(request, L"Connecting", serverUrl("trickle") + L"get_params.pl", L"", L"");
  dialog.open();
  dialog.tick(RequestProgressDialog::kStartTimer);
  dialog.pressEscape();
  EXPECT_EQ(dialog.result(), plat::ui::kResultCancel);
  EXPECT_TRUE(dialog.waitForWorker(std::chrono::seconds(20)));
}
