/*
 * Drives HttpClient over real sockets against a peer process and checks the stage, status, body
 * and error text of the reply; the peer's log shows what was sent. The HttpClientTest fixture
 * starts a fresh peer for a test, directGet builds a plain request that the test then alters, and
 * fetch or perform runs it. The HttpClientFailures tests send their requests with no peer running.
 * HttpsTest makes a folder for certificates, has the openssl tool write them through run, and then
 * starts one TLS peer for each case.
 */
#include "platform/http/http_client.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../../peers/peer_process.h"
#include "test_folder.h"

// POSIX leaves the declaration of environ to the program; run hands it to posix_spawn so that the
// child gets this process's environment.
extern char** environ;

namespace {

using plat::http::HttpClient;
using plat::http::HttpMethod;
using plat::http::HttpRequest;
using plat::http::HttpResponse;
using plat::http::HttpStage;
using plat::http::HttpVersion;
using plat::http::ProxyMode;

// 1,048,576 bytes, far more than the replies expected here, so that the limit is met only where a
// test passes a smaller one.
const std::size_t kLimit = 1 << 20;

// Direct mode sends the request straight to the peer, and the ten-second limits end a test that
// would otherwise hang. The method and the version keep their defaults until a test sets them.
HttpRequest directGet(const std::string& url) {
  HttpRequest request;
  request.url = url;
  request.proxy.mode = ProxyMode::Direct;
  request.connectTimeoutSeconds = 10;
  request.idleTimeoutSeconds = 10;
  return request;
}

// gtest builds a new fixture object for each test, so a search of the peer's log finds nothing
// that another test sent.
class HttpClientTest : public ::testing::Test {
 protected:
  halvorn_test::PeerProcess peer{"search_server_peer.py", HALVORN_TEST_TMP "/http"};
  // A fatal failure in SetUp keeps gtest from running the test's body, so no URL is built with
  // port 0.
  void SetUp() override { ASSERT_NE(peer.port(), 0) << "the test peer did not start"; }
};

TEST_F(HttpClientTest, GetReadsTheWholeBodyAndSendsTheAgent) {
  HttpRequest request = directGet(peer.baseUrl() + "/cgi/get_params.pl?Show=PV_ENZYMES");
  request.userAgent = "agent 1.0";
  std::string body;
  const HttpResponse response = HttpClient::fetch(request, body, kLimit);
  EXPECT_EQ(response.stage, HttpStage::Done);
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(body, "Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n");
  EXPECT_NE(peer.log().find("User-Agent: agent 1.0"), std::string::npos);
}

// An error status is still a finished exchange: the stage is Done, and a caller has to look at
// statusCode to tell a 404 from a success.
TEST_F(HttpClientTest, AnErrorStatusIsReportedWithItsText) {
  std::string body;
  const HttpResponse response = HttpClient::fetch(directGet(peer.baseUrl() + "/notfound/x"), body, kLimit);
  EXPECT_EQ(response.stage, HttpStage::Done);
  EXPECT_EQ(response.statusCode, 404);
  EXPECT_EQ(response.statusText, "Not Found");
}

TEST_F(HttpClientTest, RequestLineCarriesTheChosenVersion) {
  struct Case {
    HttpVersion version;
    const char* line;
  } cases[] = {{HttpVersion::Http10, "HTTP/1.0\n"}, {HttpVersion::Http11, "HTTP/1.1\n"}};
  for (const Case& c : cases) {
    HttpRequest request = directGet(peer.baseUrl() + "/cgi/get_params.pl?Show=PV_MASSES");
    request.version = c.version;
    std::string body;
    EXPECT_TRUE(HttpClient::fetch(request, body, kLimit).completed());
    const std::string log = peer.log();
    // One peer serves both cases, so its log holds both request lines in the second round. The
    // version and the line's end are part of the text looked for, so the HTTP/1.0 line cannot pass
    // for the HTTP/1.1 one.
    EXPECT_NE(log.rfind(std::string("Show=PV_MASSES ") + c.line), std::string::npos) << log;
  }
}

TEST_F(HttpClientTest, PostSendsItsBody) {
  HttpRequest request = directGet(peer.baseUrl() + "/echo");
  request.method = HttpMethod::Post;
  // 6 + 5000 = 5006 bytes; the peer sends them back, so the comparison below covers both length
  // and content.
  request.body = std::string("a=1&b=") + std::string(5000, 'x');
  request.headers = {"Content-Type: application/x-www-form-urlencoded"};
  std::string body;
  EXPECT_TRUE(HttpClient::fetch(request, body, kLimit).completed());
  EXPECT_EQ(body, request.body);
}

TEST_F(HttpClientTest, BodyIsStreamedAndTheReceiverCanStop) {
  std::vector<std::size_t> pieces;
  const HttpResponse whole = HttpClient::perform(
      directGet(peer.baseUrl() + "/cgi/get_params.pl?Show=PV_ENZYMES"),
      [&](const char*, std::size_t size) {
        // The sizes are collected without expecting a number of pieces, since the network decides
        // how a body is split.
        pieces.push_back(size);
        return true;
      });
  EXPECT_TRUE(whole.completed());
  EXPECT_FALSE(pieces.empty());

  const HttpResponse stopped = HttpClient::perform(
      directGet(peer.baseUrl() + "/cgi/get_params.pl?Show=PV_ENZYMES"),
      [](const char*, std::size_t) { return false; });
  // A receiver that returns false ends the transfer in the Body stage, not in Done, while the
  // status that came before the body is kept.
  EXPECT_EQ(stopped.stage, HttpStage::Body);
  EXPECT_EQ(stopped.statusCode, 200);
}

// The full reply is 45 bytes, so a limit of 10 is passed within the body.
TEST_F(HttpClientTest, AReplyLargerThanTheLimitIsCutOff) {
  std::string body;
  const HttpResponse response =
      HttpClient::fetch(directGet(peer.baseUrl() + "/cgi/get_params.pl?Show=PV_ENZYMES"), body, 10);
  EXPECT_EQ(response.stage, HttpStage::Body);
  EXPECT_EQ(response.errorText, "reply larger than 10 bytes");
  // An upper bound and not an exact size: how much of the reply is kept below the limit is left
  // open.
  EXPECT_LE(body.size(), 10u);
}

// The lambda needs its written return type: one that only throws would be deduced as void, and the
// receiver has to return bool.
TEST_F(HttpClientTest, ExceptionsOfTheReceiverReachTheCaller) {
  EXPECT_THROW(HttpClient::perform(directGet(peer.baseUrl() + "/cgi/get_params.pl?Show=PV_ENZYMES"),
                                   [](const char*, std::size_t) -> bool { throw std::runtime_error("full"); }),
               std::runtime_error);
}

TEST_F(HttpClientTest, AStalledReplyEndsAfterTheIdleTimeout) {
  HttpRequest request = directGet(peer.baseUrl() + "/stall/x");
  // Lowered from ten seconds to keep the test short. The stage Body below shows that the head of
  // the reply had arrived before the stall.
  request.idleTimeoutSeconds = 1;
  std::string body;
  const HttpResponse response = HttpClient::fetch(request, body, kLimit);
  EXPECT_EQ(response.stage, HttpStage::Body);
  EXPECT_EQ(response.errorText, "no data for 1 seconds");
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyWhenAsked) {
  HttpRequest request = directGet(peer.baseUrl() + "/redirect/get_params.pl?Show=PV_ENZYMES");
  std::string body;
  EXPECT_EQ(HttpClient::fetch(request, body, kLimit).statusCode, 302);
  request.followRedirects = true;
  // Emptied so that the check of the text rests on the second reply alone, not on what the 302 may
  // have brought.
  body.clear();
  const HttpResponse followed = HttpClient::fetch(request, body, kLimit);
  EXPECT_EQ(followed.statusCode, 200);
  EXPECT_EQ(body.substr(0, 13), "Title:Trypsin");
}

TEST_F(HttpClientTest, ANamedProxyReceivesTheRequestAndItsCredentials) {
  // Names under .invalid never resolve, so the request can complete only if the client leaves the
  // host name to the proxy, a part the peer plays here.
  HttpRequest request = directGet("http://server.invalid/cgi/get_params.pl?Show=PV_ENZYMES");
  request.proxy.mode = ProxyMode::Named;
  request.proxy.server = "127.0.0.1:" + std::to_string(peer.port());
  request.proxy.userName = "proxyuser";
  request.proxy.password = "proxypass";
  std::string body;
  EXPECT_TRUE(HttpClient::fetch(request, body, kLimit).completed());
  const std::string log = peer.log();
  // A proxy is sent the whole URL in the request line, where a server would get the path alone.
  EXPECT_NE(log.find("REQUEST GET http://server.invalid/cgi/get_params.pl?Show=PV_ENZYMES"), std::string::npos)
      << log;
  EXPECT_NE(log.find("Proxy-Authorization: Basic"), std::string::npos) << log;
}

TEST_F(HttpClientTest, ServerCredentialsAreSent) {
  HttpRequest request = directGet(peer.baseUrl() + "/headers/x");
  request.userName = "user";
  request.password = "pw";
  std::string body;
  EXPECT_TRUE(HttpClient::fetch(request, body, kLimit).completed());
  // The text after Basic is the Base64 form of "user:pw"; the peer returns the request's headers
  // as its body.
  EXPECT_NE(body.find("Authorization: Basic dXNlcjpwdw=="), std::string::npos) << body;
}

TEST(HttpClientFailures, AnUnreachableServerFailsBeforeAnyStatus) {
  int port = 0;
  {
    // A peer is started just to learn a port that was free. It is destroyed at the end of the
    // block, so the request below finds nobody listening there.
    halvorn_test::PeerProcess gone("search_server_peer.py", HALVORN_TEST_TMP "/http");
    port = gone.port();
  }
  ASSERT_NE(port, 0);
  std::string body;
  const HttpResponse response =
      HttpClient::fetch(directGet("http://127.0.0.1:" + std::to_string(port) + "/x"), body, kLimit);
  EXPECT_EQ(response.stage, HttpStage::Send);
  // Zero stands for no status received, which tells this failure from an error that a server
  // reported.
  EXPECT_EQ(response.statusCode, 0);
  EXPECT_FALSE(response.errorText.empty());
}

TEST(HttpClientFailures, OnlyHttpAndHttpsAreSpoken) {
  std::string body;
  const HttpResponse response = HttpClient::fetch(directGet("file:///etc/hostname"), body, kLimit);
  EXPECT_FALSE(response.completed());
  // An empty body shows that nothing of the local file was read.
  EXPECT_TRUE(body.empty());
}

// Certificates: a peer speaking TLS with a certificate made for the test.

bool run(const std::vector<std::string>& args) {
  // posix_spawn wants an array of pointers closed by a null one. The pointers lead into the
  // strings of args, which outlive the call.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and standard error go to /dev/null, so that the tool's messages do not mix
  // with the test's.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so args[0] has to be a full path. It returns an error
  // number, not -1.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal counts as failed, as does any exit code but 0.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class HttpsTest : public ::testing::Test {
 protected:
  std::string folder;

  void SetUp() override {
    if (access("/usr/bin/openssl", X_OK) != 0) GTEST_SKIP() << "/usr/bin/openssl is not installed";
    ::mkdir(HALVORN_TEST_TMP "/http", 0700);
    std::string name = HALVORN_TEST_TMP "/http/tls-XXXXXX";
    // mkdtemp writes the folder's real name over the X's, so it needs a string it may change.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder = name;
    TestFolderSweeper::removeAtTestEnd(folder);
  }

  // A self-signed certificate for `altName` ("IP:127.0.0.1" or "DNS:...").
  bool makeCertificate(const std::string& stem, const std::string& altName) {
    // A self-signed certificate is its own issuer, so one .pem serves both as the peer's
    // certificate and as the caFile that trusts it. -nodes leaves the key without a passphrase,
    // which nobody could type for the peer.
    return run({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", folder + "/" + stem + ".key", "-out", folder + "/" + stem + ".pem", "-days", "2",
                "-subj", "/CN=halvorn test", "-addext", "subjectAltName=" + altName});
  }
};

TEST_F(HttpsTest, CertificatesAreVerifiedAgainstTheTrustStoreAndTheHostName) {
  ASSERT_TRUE(makeCertificate("good", "IP:127.0.0.1"));
  ASSERT_TRUE(makeCertificate("wrong", "DNS:wrong.invalid"));
  struct Case {
    const char* certificate;
    bool trusted;
    bool completes;
  } cases[] = {
      {"good", false, false},   // unknown issuer: refused
      {"good", true, true},     // trusted and made for 127.0.0.1
      {"wrong", true, false},   // trusted but made for another name: refused
  };
  for (const Case& c : cases) {
    const std::string stem = folder + "/" + c.certificate;
    // A peer of its own for each case, so that its log begins empty.
    halvorn_test::PeerProcess peer("search_server_peer.py", HALVORN_TEST_TMP "/http",
                                   {"--cert", stem + ".pem", "--key", stem + ".key"});
    ASSERT_NE(peer.port(), 0);
    HttpRequest request =
        directGet("https://127.0.0.1:" + std::to_string(peer.port()) + "/cgi/get_params.pl?Show=PV_ENZYMES");
    if (c.trusted) request.caFile = stem + ".pem";
    std::string body;
    const HttpResponse response = HttpClient::fetch(request, body, kLimit);
    EXPECT_EQ(response.completed(), c.completes) << c.certificate << ": " << response.errorText;
    // Position 0 means that the log begins with the request. In a refused case the word must be
    // absent: the client has to give up before it sends anything over the connection.
    EXPECT_EQ(peer.log().find("REQUEST"), c.completes ? 0u : std::string::npos) << c.certificate;
  }
}

}  // namespace
