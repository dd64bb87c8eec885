#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "../peers/peer_process.h"
#include "server/http_get_request.h"
#include "pal/code_cvt.h"
#include "platform/com/runtime.h"
#include "test_folder.h"
#include "app/wizard_text.h"

using namespace wizard;

namespace {

const std::string kTemp = std::string(HALVORN_TEST_TMP) + "/wizard";

class HttpGetRequestTest : public ::testing::Test {
 protected:
  halvorn_test::PeerProcess peer{"search_server_peer.py", kTemp};
  std::shared_ptr<ServerEntry> entry = std::make_shared<ServerEntry>();
  std::shared_ptr<ApplicationLog> log = std::make_shared<ApplicationLog>();

  void SetUp() override {
    ASSERT_NE(peer.port(), 0);
    entry->setAccessMode(0);
  }

  std::wstring url(const std::string& path) const { return PAL::fromUtf8(peer.baseUrl() + path); }
};

}  // namespace

TEST_F(HttpGetRequestTest, NotFoundFailsButDeliversThePage) {
  HttpGetRequest request(entry, log);
  std::wstring text;
  EXPECT_EQ(request.get(url("/notfound/x"), L"", &text, {}), E_FAIL);
  EXPECT_TRUE(request.failed());
  EXPECT_EQ(request.statusCode(), 404);
  EXPECT_EQ(request.errorText(), L"http 404:Not Found");
  EXPECT_EQ(text, L"<html>missing</html>");
  EXPECT_NE(log->text().find(L"Http error (404) = (Not Found)"), std::wstring::npos);
}

TEST_F(HttpGetRequestTest, SettingsOfTheEntryShapeTheTransfer) {
  const struct {
    int httpMode;
    int timeout;
    plat::http::HttpVersion version;
    int seconds;
  } cases[] = {
      {0, 0, plat::http::HttpVersion::Http10, 60},
      {1, -3, plat::http::HttpVersion::Http11, 60},
      {2, 5, plat::http::HttpVersion::Http11, 5},
  };
  for (const auto& c : cases) {
    entry->setHttpMode(c.httpMode);
    entry->setTimeoutSeconds(c.timeout);
    const plat::http::HttpRequest transfer = HttpGetRequest(entry, log).transferFor("http://a.b/x");
    EXPECT_EQ(transfer.version, c.version);
    EXPECT_EQ(transfer.idleTimeoutSeconds, c.seconds);
    EXPECT_EQ(transfer.connectTimeoutSeconds, c.seconds);
    EXPECT_EQ(transfer.userAgent, "Strovel");
  }
}

TEST_F(HttpGetRequestTest, HttpModeGivesTheRequestLine) {
  const struct {
    int httpMode;
    const char* line;
  } cases[] = {{0, "GET /headers/0 HTTP/1.0"}, {1, "GET /headers/1 HTTP/1.1"}, {2, "GET /headers/2 HTTP/1.1"}};
  for (const auto& c : cases) {
    entry->setHttpMode(c.httpMode);
    HttpGetRequest request(entry, log);
    EXPECT_EQ(request.get(url("/headers/" + std::to_string(c.httpMode)), L"", nullptr, {}), S_OK);
    EXPECT_NE(peer.log().find(std::string("REQUEST ") + c.line + "\n"), std::string::npos) << peer.log();
  }
}

TEST_F(HttpGetRequestTest, NamedProxyGetsTheAbsoluteForm) {
  halvorn_test::PeerProcess proxy{"search_server_peer.py", kTemp, {"--proxy"}};
  ASSERT_NE(proxy.port(), 0);
  entry->setAccessMode(2);
  entry->setProxyServer(L"127.0.0.1:" + std::to_wstring(proxy.port()));
  HttpGetRequest request(entry, log);
  const std::string target = "http://search.example.org/cgi/get_params.pl?Show=PV_ENZYMES";
  const std::wstring text = request.getText(PAL::fromUtf8(target), L"");
  EXPECT_EQ(request.statusCode(), 200);
  EXPECT_NE(text.find(L"Title:Trypsin"), std::wstring::npos);
  EXPECT_NE(proxy.log().find("REQUEST GET " + target + " HTTP/1.1\n"), std::string::npos) << proxy.log();
}

TEST_F(HttpGetRequestTest, LogShowsTheDisplayUrlWithSessionIdsMasked) {
  HttpGetRequest request(entry, log);
  request.getText(url("/cgi/login.pl?password=secret1&sessionID=0123456789abcdef"),
                  L"http://h/cgi/login.pl?password=***&sessionID=0123456789abcdef");
  const std::wstring text = log->text();
  EXPECT_NE(text.find(L"Open URL 'http://h/cgi/login.pl?password=***&sessionID=0123...'"), std::wstring::npos)
      << PAL::toUtf8(text);
  EXPECT_EQ(text.find(L"secret1"), std::wstring::npos);
  EXPECT_EQ(text.find(L"0123456789abcdef"), std::wstring::npos);
  EXPECT_EQ(maskSessionIds(L"Return (\"sessionID=abcdefghijk\nx\");"), L"Return (\"sessionID=abcd...\nx\");");
}

TEST(SessionIdMasking, AnyCharactersAreShortenedWhole) {
  const struct {
    const wchar_t* text;
    const wchar_t* masked;
  } cases[] = {
      {L"sessionID=a\u00e9\u00e9\u00e9\u00e9", L"sessionID=..."},
      {L"sessionID=\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9&x", L"sessionID=\u00e9\u00e9\u00e9\u00e9...&x"},
      // A lone surrogate from a broken reply still gives a text.
      {L"sessionID=abcd\xD800" L"efghij", L"sessionID=abcd..."},
  };
  for (const auto& c : cases) EXPECT_EQ(maskSessionIds(c.text), c.masked) << PAL::toUtf8(c.masked);
}

namespace {

void* streamServer() {
  static void* handle = dlopen((std::string(HALVORN_BIN_DIR) + "/libstreamkit.so").c_str(), RTLD_NOW);
  return handle;
}

}  // namespace

TEST_F(HttpGetRequestTest, DownloadWritesBinaryBytesOverALongerFile) {
  const std::string folder = kTemp + "/download." + std::to_string(::getpid());
  std::filesystem::create_directories(folder + "/registry");
  TestFolderSweeper::removeAtTestEnd(folder);
  setenv("HALVORN_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  ASSERT_NE(streamServer(), nullptr) << dlerror();
  auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(streamServer(), "DllRegisterServer"));
  ASSERT_EQ(registerServer(), S_OK);
  const std::string file = folder + "/reply.bin";
  std::ofstream(file, std::ios::binary) << std::string(100, 'z');
  {
    HttpGetRequest request(entry, log);
    EXPECT_EQ(request.download(PAL::fromUtf8(file), url("/binary/x"), L""), S_OK);
  }
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("\x00\x0a\x0d\xff", 4));
  CoUninitialize();
}
