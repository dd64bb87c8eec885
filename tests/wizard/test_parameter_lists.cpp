// The server's parameter lists: the plain-text script read on the request worker thread, and
// the parser library's files fetched with a login session.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../peers/peer_process.h"
#include "pal/code_cvt.h"
#include "server/parameter_list_request.h"
#include "scripted_ui.h"
#include "server/server_parameter_lists.h"
#include "server/server_session.h"
#include "server/session_parameter_list_request.h"
#include "wizard_test_support.h"

using namespace wizard;
using Texts = std::vector<std::wstring>;

namespace {

const std::string kTemp = std::string(HALVORN_TEST_TMP) + "/wizard";

class ParameterListTest : public ::testing::Test {
 protected:
  halvorn_test::PeerProcess peer{"search_server_peer.py", kTemp};
  wiztest::RecordingWindow window;

  void SetUp() override { ASSERT_NE(peer.port(), 0); }

  // Runs the plain-text request for the server URL `url` on the worker thread.
  std::shared_ptr<ParameterListRequest> run(const std::wstring& url, RequestResult& result, int32_t listLimit = 60) {
    auto settings = std::make_shared<ServerConnectionSettings>();
    settings->serverUrl = url;
    settings->accessType = 2;
    settings->listTimeoutSeconds = listLimit;
    auto request = std::make_shared<ParameterListRequest>(settings, std::make_shared<ServerMessageTarget>(window.window()));
    auto block = std::make_shared<RequestThreadBlock>(request);
    EXPECT_TRUE(wiztest::runOnWorker(block));
    result = block->result;
    return request;
  }

  std::wstring serverUrl(const std::string& words) const { return PAL::fromUtf8(peer.baseUrl() + "/" + words + "/cgi"); }
};

// How a child process that ran one piece of work ended.
struct ChildRun {
  bool ended = false;     // before the time limit (otherwise it was killed)
  int status = -1;        // its exit status
  long peakKiB = 0;       // its peak resident memory
};

// Runs `work` in a child process (its result is the exit status: 0 for success) and waits for
// it at most `limit`; a child still running then is killed.
ChildRun runInChild(const std::function<bool()>& work, std::chrono::seconds limit) {
  ChildRun run;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(work() ? 0 : 1);
  if (child < 0) return run;
  int status = 0;
  rusage usage{};
  const auto end = std::chrono::steady_clock::now() + limit;
  pid_t waited = 0;
  while ((waited = ::wait4(child, &status, WNOHANG, &usage)) == 0 && std::chrono::steady_clock::now() < end)
    ::usleep(20000);
  if (waited != child) {
    ::kill(child, SIGKILL);
    ::wait4(child, &status, 0, &usage);
  } else {
    run.ended = true;
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.peakKiB = usage.ru_maxrss;
  return run;
}

}  // namespace

TEST_F(ParameterListTest, PlainTextReplies) {
  const struct {
    const char* words;
    RequestResult result;
    Texts databases;
    Texts enzymes;
    Texts modifications;
  } cases[] = {
      {"pok", kRequestOk, {L"SwissProt", L"NCBInr"}, {L"Trypsin", L"none "}, {}},
      {"pcrlf", kRequestOk, {L"SwissProt", L"NCBInr"}, {L"Trypsin", L"none "}, {}},
      {"pdbtwice", WIZ_E_WRONG_PARAMETERS, {L"SwissProt", L"X"}, {L"Trypsin"}, {L"Oxidation (M)"}},
      {"plowerdb", kRequestOk, {L"SwissProt"}, {L"Trypsin"}, {}},
      {"pnolf", kRequestOk, {L"SwissProt"}, {L"Trypsin"}, {}},
      {"phtml", WIZ_E_WRONG_PARAMETERS, {}, {}, {}},
  };
  for (const auto& c : cases) {
    RequestResult result = kRequestOk;
    const auto request = run(serverUrl(c.words), result);
    EXPECT_EQ(result, c.result) << c.words;
    EXPECT_EQ(request->databases(), c.databases) << c.words;
    EXPECT_EQ(request->enzymes(), c.enzymes) << c.words;
    EXPECT_EQ(request->modifications(), c.modifications) << c.words;
    const std::pair<int, int> last{100, c.result == kRequestOk ? kStateFinished : kStateFailed};
    ASSERT_FALSE(window.progress().empty());
    EXPECT_EQ(window.progress().back(), last) << c.words;
  }
  EXPECT_EQ(wiztest::requestHeader(peer.log(), "GET /pok/cgi/get_params.pl HTTP/1.1", "User-Agent"), "Wizard");
}

// A server that accepts and never answers holds the lists no longer than their own limit,
// however long the search's time-out is.
TEST_F(ParameterListTest, SilentServerEndsAtTheListsOwnLimit) {
  RequestResult result = kRequestOk;
  const auto request = run(serverUrl("psilent"), result, 1);  // the search's 7200 s stay
  EXPECT_EQ(result, WIZ_E_WRONG_PARAMETERS);
  EXPECT_EQ(window.progress().back(), std::make_pair(100, static_cast<int>(kStateFailed)));
}

TEST_F(ParameterListTest, TaxonomiesAndDatabaseTypesAreKept) {
  RequestResult result = kRequestOk;
  const auto request = run(serverUrl("pok"), result);
  EXPECT_EQ(request->taxonomies(), Texts{L"All entries"});
  EXPECT_EQ(request->databaseTypes(), Texts{L"SwissProt AA"});
}

TEST_F(ParameterListTest, ServerUrlThatIsNotHttpFailsAtOnce) {
  RequestResult result = kRequestOk;
  run(L"ftp://127.0.0.1/cgi", result);
  EXPECT_EQ(result, WIZ_E_NOT_PARVEX_SERVER);
  EXPECT_EQ(window.progress(), (std::vector<std::pair<int, int>>{{0, kStateFailed}}));
}

TEST_F(ParameterListTest, ClosedServerGivesOpenRequestError) {
  RequestResult result = kRequestOk;
  run(L"http://127.0.0.1:1/cgi", result);
  EXPECT_EQ(result, WIZ_E_OPEN_REQUEST);
  EXPECT_EQ(window.progress().back(), (std::pair<int, int>{100, kStateFailed}));
}

TEST_F(ParameterListTest, SessionRouteReadsTheLibraryFiles) {
  wiztest::ScriptedDesktop desktop;
  const WizardContext context = desktop.context();
  for (const char* words : {"sec", "sec_badenz"}) {
    ServerEntry entry(serverUrl(words));
    entry.setAccessMode(0);
    entry.setUserName(L"alice");
    ServerSession session(context);
    ASSERT_TRUE(session.reconnect(entry));
    ServerParameterLists lists(context.log);
    const bool good = std::string(words) == "sec";
    EXPECT_EQ(lists.retrieve(entry, &session), good) << words;
    if (good) {
      EXPECT_EQ(lists.databases(), (Texts{L"SwissProt", L"NCBInr"}));
      EXPECT_EQ(lists.modifications(), (Texts{L"Carbamidomethyl (C)", L"Oxidation (M)"}));
      EXPECT_EQ(lists.enzymes(), (Texts{L"Trypsin", L"Asp-N"}));
      EXPECT_EQ(lists.taxonomies(), (Texts{L"All entries", L"Mammals"}));
      EXPECT_EQ(lists.errorText(), L"");
      continue;
    }
    EXPECT_TRUE(lists.enzymes().empty());
    EXPECT_TRUE(lists.databases().empty());
    EXPECT_FALSE(lists.errorText().empty());
    const std::wstring line = L"Error returned while getting 'enzymes' from Parvex Server '" + entry.url() + L"' ('";
    const std::wstring text = context.log->text();
    const std::size_t at = text.find(line);
    EXPECT_NE(at, std::wstring::npos) << PAL::toUtf8(text);
    EXPECT_EQ(text.find(L"Error returned while getting", at + 1), std::wstring::npos);
  }
  EXPECT_NE(peer.log().find("GET /sec/cgi/get_params.pl?Show=PV_MOD_FILE&sessionID=S1 "), std::string::npos);
}

// A session file without any record (empty, or comments only) is a list of none: the other
// lists are still given, and that one is empty.
TEST_F(ParameterListTest, SessionFilesWithoutRecordsGiveEmptyLists) {
  const WizardContext context = wiztest::ScriptedDesktop().context(false);
  const struct {
    const char* words;
    Texts enzymes, databases, modifications, taxonomies;
  } cases[] = {
      {"sec_emptytax", {L"Trypsin", L"Asp-N"}, {L"SwissProt", L"NCBInr"}, {L"Carbamidomethyl (C)", L"Oxidation (M)"}, {}},
      {"sec_emptyenz", {}, {L"SwissProt", L"NCBInr"}, {L"Carbamidomethyl (C)", L"Oxidation (M)"},
       {L"All entries", L"Mammals"}},
      {"sec_emptymods", {L"Trypsin", L"Asp-N"}, {L"SwissProt", L"NCBInr"}, {}, {L"All entries", L"Mammals"}},
      {"sec_emptydb", {L"Trypsin", L"Asp-N"}, {}, {L"Carbamidomethyl (C)", L"Oxidation (M)"},
       {L"All entries", L"Mammals"}},
  };
  for (const auto& c : cases) {
    ServerEntry entry(serverUrl(c.words));
    entry.setAccessMode(0);
    ServerParameterLists lists(context.log);
    EXPECT_TRUE(lists.retrieve(entry, L"S1", 0, {})) << c.words << ": " << PAL::toUtf8(lists.errorText());
    EXPECT_EQ(lists.enzymes(), c.enzymes) << c.words;
    EXPECT_EQ(lists.databases(), c.databases) << c.words;
    EXPECT_EQ(lists.modifications(), c.modifications) << c.words;
    EXPECT_EQ(lists.taxonomies(), c.taxonomies) << c.words;
  }
}

// A session id holding a blank, "&" or ";" is masked whole in the error texts and the log,
// where the library's error texts quote it percent-encoded inside their addresses.
TEST_F(ParameterListTest, OddSessionIdIsMaskedWhole) {
  const WizardContext context = wiztest::ScriptedDesktop().context(false);
  ServerEntry entry(serverUrl("notsecured"));
  entry.setAccessMode(0);
  const std::wstring id = L"S1 LONG&SESSION;ID42xyz";
  ServerParameterLists lists(context.log);
  EXPECT_FALSE(lists.retrieve(entry, id, 10, {}));
  const std::string text = PAL::toUtf8(context.log->text() + L"\n" + lists.errorText());
  EXPECT_NE(text.find("Error returned while getting"), std::string::npos) << text;
  for (const char* piece : {"LONG", "SESSION", "ID42", "xyz"})
    EXPECT_EQ(text.find(piece), std::string::npos) << piece << "\n" << text;
}

// The session lists run on the worker under the wait dialog; Cancel there ends the retrieval
// itself within a second or two, although the server would trickle for minutes.
TEST_F(ParameterListTest, CancelledSessionListsEndTheirWorker) {
  wiztest::ScriptedDesktop desktop;
  desktop.dialogs.scripts[RequestProgressDialog::kTemplateId] = [](plat::ui::DialogModel& dialog) { dialog.pressEscape(); };
  const WizardContext context = desktop.context();
  ServerEntry entry(PAL::fromUtf8(peer.baseUrl() + "/trickle/cgi"));
  entry.setAccessMode(0);
  entry.setTimeoutSeconds(60);
  auto request = std::make_shared<SessionParameterListRequest>(
      std::make_shared<ServerConnectionSettings>(), std::make_shared<ServerMessageTarget>(window.window()), entry,
      L"S1", context.log);
  auto block = std::make_shared<RequestThreadBlock>(request);
  EXPECT_FALSE(RequestWaitDialog::runAndWait(&context.ui, block, L"lists", 60));
  EXPECT_TRUE(block->done.wait(std::chrono::seconds(20)));
  EXPECT_NE(block->result, kRequestOk);
  EXPECT_TRUE(request->databases().empty());
}

// A session file far past the size bound (100 MB of records, of each list kind) is refused as
// soon as it passes the bound: the retrieval fails at once, with the reply's size as its
// reason, and never holds more than a few megabytes of it.
TEST_F(ParameterListTest, SessionFilesPastTheSizeBoundAreRefusedEarly) {
  for (const char* words : {"hugeenz", "hugedat", "hugemods", "hugetax"}) {
    const std::wstring url = serverUrl(words);
    const ChildRun run = runInChild(
        [&url] {
          ServerEntry entry(url);
          entry.setAccessMode(0);
          entry.setTimeoutSeconds(120);
          ServerParameterLists lists(nullptr);
          const bool refused = !lists.retrieve(entry, L"S1", 0, {});
          const std::string reason = "reply larger than " + std::to_string(kMaxParameterListBytes) + " bytes";
          return refused && PAL::toUtf8(lists.errorText()).find(reason) != std::string::npos;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(run.ended) << words << ": still running after 60 s";
    EXPECT_EQ(run.status, 0) << words;
    EXPECT_LT(run.peakKiB, 256L * 1024) << words;
  }
}

// The list time-out bounds the reading of a fetched file as well as its transfer: a mod file of
// 4 MB (85,106 modifications, quick to fetch and long to read) gives up when the limit of
// 2 seconds has passed, or is read whole within it.
TEST_F(ParameterListTest, SessionListsMeetTheirDeadlineWhileAFileIsRead) {
  const std::wstring url = serverUrl("bigmods");
  const ChildRun run = runInChild(
      [&url] {
        ServerEntry entry(url);
        entry.setAccessMode(0);
        ServerParameterLists lists(nullptr);
        return lists.retrieve(entry, L"S1", 2, {}) ||
               PAL::toUtf8(lists.errorText()).find("time limit of 2 seconds passed") != std::string::npos;
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(run.ended) << "still running after 30 s";
  EXPECT_EQ(run.status, 0);
}
