#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "../peers/peer_process.h"
#include "pal/code_cvt.h"
#include "server/search_submission.h"
#include "wizard_test_support.h"

using namespace wizard;

namespace {

const std::string kTemp = std::string(HALVORN_TEST_TMP) + "/wizard";
const std::wstring kAddress = L"../cgi/master_results.pl?file=F1.dat";

struct Outcome {
  RequestResult result = 0;
  std::wstring text;
  std::shared_ptr<wiztest::RecordingWindow> window;
};

class SearchSubmissionTest : public ::testing::Test {
 protected:
  halvorn_test::PeerProcess peer{"search_server_peer.py", kTemp};
  std::shared_ptr<ServerConnectionSettings> settings = std::make_shared<ServerConnectionSettings>();

  void SetUp() override {
    ASSERT_NE(peer.port(), 0);
    settings->accessType = 2;
    settings->httpTimeoutSeconds = 1;
  }

  Outcome search(const std::string& url) {
    settings->serverUrl = PAL::fromUtf8(url);
    auto parameters = std::make_shared<SearchParameters>();
    auto peaks = std::make_shared<SearchPeakList>();
    peaks->appendPeak(1000.5, 20);
    parameters->peaks = peaks;
    Outcome outcome;
    outcome.window = std::make_shared<wiztest::RecordingWindow>();
    auto target = std::make_shared<ServerMessageTarget>(outcome.window->window());
    auto block = std::make_shared<RequestThreadBlock>(std::make_shared<SearchSubmission>(settings, target, parameters));
    EXPECT_TRUE(wiztest::runOnWorker(block));
    outcome.result = block->result;
    outcome.text = block->resultText;
    return outcome;
  }

  Outcome scenario(const std::string& folder) { return search(peer.baseUrl() + "/" + folder); }
};

bool hasText(const Outcome& outcome, int kind, const std::wstring& text) {
  for (const std::wstring& t : outcome.window->texts(kind))
    if (t == text) return true;
  return false;
}

}  // namespace

TEST_F(SearchSubmissionTest, SendsTheSearchAsTheServerExpects) {
  settings->sessionId = L"S1";
  const Outcome outcome = search(peer.baseUrl() + "/parvex/cgi");
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.text, kAddress);
  const std::string log = peer.log();
  EXPECT_NE(log.find("REQUEST POST /parvex/cgi/nph-parvex.exe?1%0A+--sessionID+S1 HTTP/1.1\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("\nUser-Agent: Wizard\n"), std::string::npos);
  EXPECT_NE(log.find("\nContent-Type: multipart/form-data, boundary=ParvexSearchFromParvexWizard\n"),
            std::string::npos);
  EXPECT_EQ(log.find("Expect:"), std::string::npos);
  // python's email parser, given the boundary after a semicolon, finds one part: the query.
  EXPECT_NE(log.find("\nMIME 1 QUE\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nPAYLOAD FORMAT=Parvex generic\n"), std::string::npos);
  EXPECT_NE(log.find("\nPAYLOAD 1000.500 20.000\n"), std::string::npos);

  const std::vector<std::wstring> information = outcome.window->texts(kTextInformation);
  const std::vector<std::wstring> expected = {L"Initialize Parvex Search",
                                              L"Contacting " + settings->serverUrl, L"Searching...",
                                              L"Result URL :" + kAddress};
  EXPECT_EQ(information, expected);
  const auto progress = outcome.window->progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), std::make_pair(0, 1));
  EXPECT_EQ(progress.back(), std::make_pair(100, 2));
}

// A password in the server's address reaches the server (as the request's credentials) but
// not the "Contacting" text that the dialog shows and the log keeps.
TEST_F(SearchSubmissionTest, ContactingTextMasksThePasswordOfTheAddress) {
  const Outcome outcome = search("http://alice:s3cretPW@127.0.0.1:" + std::to_string(peer.port()) + "/parvex/cgi");
  EXPECT_EQ(outcome.result, 0);
  const std::vector<std::wstring> information = outcome.window->texts(kTextInformation);
  ASSERT_GE(information.size(), 2u);
  EXPECT_EQ(information[1], PAL::fromUtf8("Contacting http://alice:***@127.0.0.1:" + std::to_string(peer.port()) +
                                          "/parvex/cgi"));
  for (const std::wstring& text : information) EXPECT_EQ(text.find(L"s3cretPW"), std::wstring::npos);
}

TEST_F(SearchSubmissionTest, AddressAndVersionFollowTheSettings) {
  settings->httpMinorVersion = 0;
  EXPECT_EQ(search(peer.baseUrl() + "/cgi").result, 0);
  EXPECT_NE(peer.log().find("REQUEST POST /cgi/nph-parvex.exe?1%0A HTTP/1.0\n"), std::string::npos) << peer.log();
}

TEST_F(SearchSubmissionTest, OtherSchemeOpensNoRequest) {
  const Outcome outcome = search("ftp://127.0.0.1:" + std::to_string(peer.port()) + "/cgi");
  EXPECT_EQ(outcome.result, WIZ_E_OPEN_REQUEST);
  EXPECT_EQ(outcome.text, L"");
  const std::vector<std::pair<int, int>> expected = {{0, 1}, {0, 5}, {100, 5}};
  EXPECT_EQ(outcome.window->progress(), expected);
  EXPECT_EQ(peer.log().find("REQUEST"), std::string::npos);
}

TEST_F(SearchSubmissionTest, FailuresBeforeTheReply) {
  // A port that was free a moment ago: nothing listens there.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  const int closedPort = ntohs(address.sin_port);
  ::close(s);
  const Outcome refused = search("http://127.0.0.1:" + std::to_string(closedPort) + "/cgi");
  EXPECT_EQ(refused.result, WIZ_E_SEND_REQUEST);
  // The code says no more than "Unknown error '100a'": the transport's own reason goes to the
  // log as an error text (the transport names the port it could not reach).
  const std::wstring prefix = L"The search could not be sent: ";
  const std::vector<std::wstring> errors = refused.window->texts(kTextError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind(prefix, 0), 0u) << PAL::toUtf8(errors[0]);
  EXPECT_NE(errors[0].find(std::to_wstring(closedPort), prefix.size()), std::wstring::npos) << PAL::toUtf8(errors[0]);
  EXPECT_EQ(search("http:///cgi").result, WIZ_E_CANNOT_CONNECT);
  settings->accessType = 7;
  EXPECT_EQ(search(peer.baseUrl() + "/cgi").result, WIZ_E_CANNOT_CONNECT);
}

TEST_F(SearchSubmissionTest, ProgressPageTable) {
  const struct {
    const char* folder;
    RequestResult result;
    int kind;             // a text of this kind must arrive (0: none checked)
    const wchar_t* text;
  } cases[] = {
      {"busy", WIZ_E_SERVER_BUSY, kTextError, L"[M00051] server busy"},
      {"busywarn", 0, kTextWarning, L"[M00051] is busy"},
      {"notstarted", WIZ_E_SERVICE_NOT_STARTED, kTextError, L"[M00327] service down"},
      {"zerotag", WIZ_E_SEARCH_ERROR, kTextError, L"[M00000] odd"},
      {"shorttag", 0, 0, nullptr},
      {"notitle", WIZ_E_NOT_PARVEX_SERVER, 0, nullptr},
      {"errorafter", WIZ_E_SEARCH_ERROR, kTextError, L"Sorry, the search failed"},
      {"noaddress", WIZ_E_NO_RESULTS, kTextInformation, L"Searching..."},
      {"stall", WIZ_E_HTTP_TIMEOUT, 0, nullptr},
      {"split", 0, 0, nullptr},
      {"breaks", 0, kTextWarning, L"x"},
      {"success", 0, kTextWarning, L"only 2 peaks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const Outcome outcome = scenario(c.folder);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.text, c.result == 0 ? kAddress : L"");
    if (c.kind != 0) {
      EXPECT_TRUE(hasText(outcome, c.kind, c.text));
    }
    if (c.result == 0) {
      EXPECT_TRUE(outcome.window->texts(kTextError).empty());
    }
    EXPECT_EQ(outcome.window->progress().back(), std::make_pair(100, c.result == 0 ? 2 : 5));
  }
}

TEST_F(SearchSubmissionTest, ProgressFiguresArePosted) {
  const Outcome success = scenario("success");
  const std::vector<std::pair<int, int>> expected = {{0, 1}, {10, 1}, {100, 2}};
  EXPECT_EQ(success.window->progress(), expected);
  const Outcome edges = scenario("noprogress");
  const std::vector<std::pair<int, int>> none = {{0, 1}, {100, 2}};
  EXPECT_EQ(edges.window->progress(), none);
  const Outcome silent = scenario("stall");
  const std::vector<std::pair<int, int>> timedOut = {{0, 1}, {0, 5}, {100, 5}};
  EXPECT_EQ(silent.window->progress(), timedOut);
}

namespace {

// Waits (at most 20 s) until the peer's log holds `text`, handling this thread's messages
// meanwhile (a request worker sends its texts to a window of this thread).
bool waitForLog(const halvorn_test::PeerProcess& peer, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (peer.log().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    com::MessageQueue::pumpPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

// A page that streams dots without a line feed is no progress page: the reading stops and the
// transfer with it, long before the server has sent all it would.
TEST_F(SearchSubmissionTest, PageWithoutLineFeedsEndsTheTransfer) {
  settings->httpTimeoutSeconds = 7200;
  const Outcome outcome = scenario("noline");
  EXPECT_EQ(outcome.result, WIZ_E_NOT_PARVEX_SERVER);
  EXPECT_TRUE(waitForLog(peer, "NOLINE STOPPED")) << peer.log();
}

// Cancel ends a transfer at once although the server sends nothing and the time-out is long.
TEST_F(SearchSubmissionTest, CancelEndsASilentTransfer) {
  settings->httpTimeoutSeconds = 7200;
  settings->serverUrl = PAL::fromUtf8(peer.baseUrl() + "/silent");
  auto parameters = std::make_shared<SearchParameters>();
  wiztest::RecordingWindow window;
  auto target = std::make_shared<ServerMessageTarget>(window.window());
  auto submission = std::make_shared<SearchSubmission>(settings, target, parameters);
  auto block = std::make_shared<RequestThreadBlock>(submission);
  startServerRequestThread(block);
  ASSERT_TRUE(waitForLog(peer, "REQUEST POST /silent/nph-parvex.exe")) << peer.log();
  submission->cancel();
  EXPECT_TRUE(com::waitWithMessageLoop(block->done, std::chrono::seconds(10)));
  com::MessageQueue::pumpPending();
  EXPECT_NE(block->result, kRequestOk);
  EXPECT_EQ(std::wstring(block->resultText), L"");
}
