#include <gtest/gtest.h>

#include <string>

#include "../peers/peer_process.h"
#include "core/pv_connection_settings.h"
#include "core/pv_errs.h"
#include "core/pv_filesource.h"
#include "core/pv_http_client.h"
#include "temp_folder.h"

namespace {

using halvorn::pv_connection_settings;
using halvorn::pv_errs;
using halvorn::pv_filesource;
using halvorn::pv_http_client;

const char kEnzymes[] = "Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n";
const char kUnimod[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<umod:unimod xmlns:umod=\"http://www.unimod.org/xmlns/schema/unimod_2\"/>\n";
const char kSession[] = "S0123456789abcdefXYZ";

pv_connection_settings direct(const std::string& session = "") {
  pv_connection_settings settings;
  settings.setProxyServerType(pv_connection_settings::PROXY_TYPE_NO_PROXY);
  settings.setSessionID(session);
  settings.setConnectionTimeout(10);
  return settings;
}

class ConfigRequests : public ::testing::Test {
 protected:
  halvorn_test::PeerProcess peer{"search_server_peer.py", HALVORN_TEST_TMP "/parser"};
  pv_errs errs;
  void SetUp() override { ASSERT_NE(peer.port(), 0) << "the test peer did not start"; }
  std::string base() const { return peer.baseUrl() + "/cgi/"; }
};

TEST_F(ConfigRequests, TheParameterScriptIsAskedForTheKindWithTheSession) {
  const pv_connection_settings settings = direct("S");
  pv_http_client client(&errs, &settings);
  ASSERT_TRUE(client.getEnzymes(base().c_str())) << errs.getLastErrorString();
  EXPECT_EQ(client.getResult(), kEnzymes);
  EXPECT_TRUE(errs.isValid());
  const std::string log = peer.log();
  EXPECT_NE(log.find("REQUEST GET /cgi/get_params.pl?Show=PV_ENZYMES&sessionID=S HTTP/1.1\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("User-Agent: pvparser wininet 1.0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Pragma: no-cache\n"), std::string::npos) << log;
}

TEST_F(ConfigRequests, EachRequestNamesItsKind) {
  const pv_connection_settings settings = direct();
  pv_http_client client(&errs, &settings);
  const std::string noSlash = peer.baseUrl() + "/cgi";
  EXPECT_TRUE(client.getParvexDat(noSlash.c_str()));
  EXPECT_TRUE(client.getFragmentationRules(base().c_str()));
  EXPECT_TRUE(client.getMasses(base().c_str()));
  EXPECT_TRUE(client.getModFile(base().c_str(), false));
  EXPECT_TRUE(client.getModFile(base().c_str(), true));
  EXPECT_TRUE(client.getTaxonomy(base().c_str()));
  EXPECT_TRUE(client.getQuantitationXml(base().c_str()));
  EXPECT_EQ(client.getResult(), "file of kind PV_QUANTITATIONXML\n");
  const std::string log = peer.log();
  for (const char* kind : {"PV_PARVEX_DAT", "PV_FRAGMENTATION_RULES", "PV_MASSES", "PV_MOD_FILE", "PV_SUBSTITUTIONS",
                           "PV_TAXONOMY", "PV_QUANTITATIONXML"}) {
    EXPECT_NE(log.find(std::string("GET /cgi/get_params.pl?Show=") + kind + " HTTP/1.1\n"), std::string::npos)
        << kind;
  }
}

TEST_F(ConfigRequests, AnErrorStatusFailsWithTheStatusText) {
  const pv_connection_settings settings = direct();
  pv_http_client client(&errs, &settings);
  const std::string missing = peer.baseUrl() + "/notfound/";
  EXPECT_FALSE(client.getEnzymes(missing.c_str()));
  EXPECT_EQ(errs.getLastError(), 2305);
  EXPECT_EQ(errs.getLastErrorString(), "Http-transmission failed with error: http 404:Not Found");
}

TEST_F(ConfigRequests, AShortAddressOrAnEarlierErrorSendsNothing) {
  const pv_connection_settings settings = direct();
  pv_http_client client(&errs, &settings);
  EXPECT_FALSE(client.getEnzymes("http://"));
  EXPECT_EQ(errs.getLastErrorString(), "Invalid URL: http://");
  EXPECT_FALSE(client.getEnzymes(""));
  EXPECT_FALSE(client.getEnzymes(nullptr));
  EXPECT_EQ(errs.getLastError(), 2306);

  // The list now holds an error: a valid request is not sent either.
  EXPECT_FALSE(client.getEnzymes(base().c_str()));
  EXPECT_FALSE(client.getURL((base() + "get_params.pl?Show=PV_MASSES").c_str()));
  EXPECT_EQ(peer.log().find("REQUEST"), std::string::npos);
}

TEST_F(ConfigRequests, TheUnimodReplyIsUnpacked) {
  const pv_connection_settings settings = direct();
  pv_http_client client(&errs, &settings);
  ASSERT_TRUE(client.getUnimodXml(base().c_str())) << errs.getLastErrorString();
  EXPECT_EQ(client.getResult(), kUnimod);

  // A stated length larger than the data: a warning of the unpacker, not passed on.
  const std::string overstated = peer.baseUrl() + "/overstated/";
  ASSERT_TRUE(client.getUnimodXml(overstated.c_str()));
  EXPECT_EQ(client.getResult(), kUnimod);
  EXPECT_EQ(errs.getNumberOfErrors(), 0);

  const std::string bad = peer.baseUrl() + "/badzip/";
  EXPECT_FALSE(client.getUnimodXml(bad.c_str()));
  EXPECT_EQ(client.getResult(), "");
  EXPECT_EQ(errs.getLastError(), 5891);
}

TEST_F(ConfigRequests, TheProtocolSettingChoosesTheRequestVersion) {
  pv_connection_settings settings = direct();
  settings.setHttpProtocol(pv_connection_settings::HTTP_1_0);
  pv_http_client client(&errs, &settings);
  ASSERT_TRUE(client.getMasses(base().c_str()));
  EXPECT_NE(peer.log().find("Show=PV_MASSES HTTP/1.0\n"), std::string::npos);
}

TEST_F(ConfigRequests, ANamedProxyIsUsedWithItsCredentials) {
  pv_connection_settings settings = direct();
  settings.setProxyServer("127.0.0.1:" + std::to_string(peer.port()));
  settings.setProxyUsername("pu");
  settings.setProxyPassword("pp");
  pv_http_client client(&errs, &settings);
  ASSERT_TRUE(client.getEnzymes("http://searchserver.invalid/cgi/")) << errs.getLastErrorString();
  const std::string log = peer.log();
  EXPECT_NE(log.find("REQUEST GET http://searchserver.invalid/cgi/get_params.pl?Show=PV_ENZYMES HTTP/1.1\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Proxy-Authorization: Basic cHU6cHA="), std::string::npos) << log;
}

TEST_F(ConfigRequests, CredentialsBeforeTheHostGoToTheServer) {
  const pv_connection_settings settings = direct();
  pv_http_client client(&errs, &settings);
  const std::string url = "http://user:pw@127.0.0.1:" + std::to_string(peer.port()) + "/headers/x";
  ASSERT_TRUE(client.getURL(url.c_str()));
  EXPECT_NE(client.getResult().find("Authorization: Basic dXNlcjpwdw=="), std::string::npos) << client.getResult();
}

TEST_F(ConfigRequests, HttpsInCapitalsIsStillHttps) {
  // The peer speaks plain HTTP: a request that really goes over TLS fails, and the peer never
  // sees the session id.
  const pv_connection_settings settings = direct(kSession);
  pv_http_client client(&errs, &settings);
  const std::string upper = "HTTPS://127.0.0.1:" + std::to_string(peer.port()) + "/cgi/";
  EXPECT_FALSE(client.getEnzymes(upper.c_str()));
  EXPECT_EQ(errs.getLastError(), 2305);
  EXPECT_EQ(peer.log().find(kSession), std::string::npos);
  EXPECT_EQ(peer.log().find("REQUEST"), std::string::npos);
}

TEST_F(ConfigRequests, AStalledServerTimesOut) {
  pv_connection_settings settings = direct();
  settings.setConnectionTimeout(1);
  pv_http_client client(&errs, &settings);
  EXPECT_FALSE(client.getURL((peer.baseUrl() + "/stall/x").c_str()));
  EXPECT_EQ(errs.getLastError(), 2305);
}

TEST_F(ConfigRequests, ATricklingServerMeetsTheRequestTimeLimit) {
  pv_connection_settings settings = direct();
  settings.setConnectionTimeout(1);
  settings.setRequestTimeLimit(2);
  pv_http_client client(&errs, &settings);
  EXPECT_FALSE(client.getURL((peer.baseUrl() + "/trickle/x").c_str()));
  EXPECT_EQ(errs.getLastError(), 2305);
  EXPECT_NE(errs.getLastErrorString().find("calling:InternetQueryDataAvailable"), std::string::npos)
      << errs.getLastErrorString();
  EXPECT_LT(client.getResult().size(), 1000u);
}

TEST(ConnectionSettings, TheRequestTimeLimitHasASaneDefault) {
  pv_connection_settings settings;
  EXPECT_EQ(settings.getRequestTimeLimit(), 600);
  settings.setRequestTimeLimit(0);
  EXPECT_EQ(settings.getRequestTimeLimit(), 600);
  settings.setRequestTimeLimit(5);
  pv_connection_settings copy;
  copy.copyFrom(&settings);
  EXPECT_EQ(copy.getRequestTimeLimit(), 5);
}

TEST_F(ConfigRequests, SourcesReadFetchedFilesLineByLine) {
  const pv_connection_settings settings = direct("S");
  pv_filesource source(&errs, &settings);
  ASSERT_TRUE(source.open(base().c_str(), pv_filesource::KIND_ENZYMES, false));
  char buffer[511];
  int length = 0;
  char* start = nullptr;
  ASSERT_TRUE(source.getLine(buffer, sizeof buffer, &length, &start));
  EXPECT_STREQ(start, "Title:Trypsin");

  ASSERT_TRUE(source.open((base() + "get_params.pl?Show=PV_MASSES").c_str(), pv_filesource::KIND_URL, false));
  ASSERT_TRUE(source.getLine(buffer, sizeof buffer, &length, &start));
  EXPECT_STREQ(start, "file of kind PV_MASSES");

  ASSERT_TRUE(source.open(base().c_str(), pv_filesource::KIND_UNIMOD_XML, false));
  ASSERT_TRUE(source.getLine(buffer, sizeof buffer, &length, &start));
  EXPECT_STREQ(start, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

TEST(HttpClientErrors, ErrorTextsAndLogsHoldNoWholeSessionIdOrPassword) {
  int port = 0;
  {
    halvorn_test::PeerProcess gone("search_server_peer.py", HALVORN_TEST_TMP "/parser");
    port = gone.port();
  }
  ASSERT_NE(port, 0);
  halvorn_test::TempFolder folder;
  pv_errs errs;
  errs.setLoggingFile(folder.file("errors.log"), pv_errs::sev_warning);
  const pv_connection_settings settings = direct(kSession);
  pv_http_client client(&errs, &settings);
  const std::string base = "http://user:secretpw@127.0.0.1:" + std::to_string(port) + "/cgi/";
  EXPECT_FALSE(client.getEnzymes(base.c_str()));
  const std::string text = errs.getLastErrorString();
  EXPECT_EQ(errs.getLastError(), 2305);
  EXPECT_NE(text.find(", with URL:http://user:***@127.0.0.1:" + std::to_string(port) +
                      "/cgi/get_params.pl?Show=PV_ENZYMES&sessionID=S012..., calling:HttpSendRequest"),
            std::string::npos)
      << text;
  const std::string log = halvorn_test::TempFolder::read(folder.file("errors.log"));
  for (const std::string& secret : {std::string(kSession), std::string("secretpw")}) {
    EXPECT_EQ(text.find(secret), std::string::npos);
    EXPECT_EQ(log.find(secret), std::string::npos);
  }

  pv_errs shortErrs;
  pv_http_client shortClient(&shortErrs, &settings);
  EXPECT_FALSE(shortClient.getEnzymes("u:pw@h/"));
  EXPECT_EQ(shortErrs.getLastErrorString(), "Invalid URL: u:pw@h/");
}

TEST(HttpClientErrors, PasswordsAreMaskedWhereTheRequestFindsThem) {
  int port = 0;
  {
    halvorn_test::PeerProcess gone("search_server_peer.py", HALVORN_TEST_TMP "/parser");
    port = gone.port();
  }
  ASSERT_NE(port, 0);
  struct Case {
    const char* userPart;
    const char* user;
    const char* password;
  } cases[] = {
      {"user:pa?ss", "user", "pa?ss"},         {"user:pa#ss", "user", "pa#ss"},
      {"user:p@ss", "user", "p@ss"},           {"user:p%40ss%25", "user", "p%40ss%25"},
      {"user:pa:ss", "user", "pa:ss"},         {"user:pa%2Fss", "user", "pa%2Fss"},
      {"us?er:se#cret", "us?er", "se#cret"},
  };
  const pv_connection_settings settings = direct();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userPart);
    const std::string tail = "@127.0.0.1:" + std::to_string(port) + "/cgi/";
    const std::string base = std::string("http://") + c.userPart + tail;
    pv_http_client::url_parts parts;
    ASSERT_TRUE(pv_http_client::parseUrl(base, parts));
    EXPECT_EQ(parts.userName, c.user);
    EXPECT_EQ(parts.password, c.password);

    halvorn_test::TempFolder folder;
    pv_errs errs;
    errs.setLoggingFile(folder.file("errors.log"), pv_errs::sev_warning);
    pv_http_client client(&errs, &settings);
    EXPECT_FALSE(client.getEnzymes(base.c_str()));
    EXPECT_EQ(errs.getLastError(), 2305);
    const std::string text = errs.getLastErrorString();
    EXPECT_NE(text.find(std::string(", with URL:http://") + c.user + ":***" + tail), std::string::npos) << text;
    const std::string log = halvorn_test::TempFolder::read(folder.file("errors.log"));
    EXPECT_NE(log.find(":***" + tail), std::string::npos) << log;
    EXPECT_EQ(text.find(c.password), std::string::npos) << text;
    EXPECT_EQ(log.find(c.password), std::string::npos) << log;
  }
}

TEST(HttpClientUrls, AddressesAreSplitAsTheServerExpects) {
  struct Case {
    const char* url;
    bool valid;
    bool secure;
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* object;
  } cases[] = {
      {"https://host/cgi/x", true, true, "", "", "host", 443, "cgi/x"},
      {"HTTPS://host/", true, true, "", "", "host", 443, ""},
      {"Https://host:8443/a", true, true, "", "", "host", 8443, "a"},
      {"http://host/cgi/", true, false, "", "", "host", 80, "cgi/"},
      {"http://host:8080/cgi/", true, false, "", "", "host", 8080, "cgi/"},
      {"http://host:abc/cgi/", true, false, "", "", "host", 80, "cgi/"},
      {"http://u:p@host:81/x", true, false, "u", "p", "host", 81, "x"},
      {"http://u@host/x", true, false, "u", "", "host", 80, "x"},
      {"http://host/a@b", true, false, "", "", "host", 80, "a@b"},
      {"http://host", false, false, "", "", "host", 80, ""},
      {"host/cgi/", false, false, "", "", "", 0, ""},
      {"http://bad host/x", false, false, "", "", "bad host", 80, "x"},
      {"http://evil.example?.good/x", false, false, "", "", "evil.example?.good", 80, "x"},
  };
  for (const Case& c : cases) {
    pv_http_client::url_parts parts;
    EXPECT_EQ(pv_http_client::parseUrl(c.url, parts), c.valid) << c.url;
    if (!c.valid) continue;
    EXPECT_EQ(parts.secure, c.secure) << c.url;
    EXPECT_EQ(parts.userName, c.user) << c.url;
    EXPECT_EQ(parts.password, c.password) << c.url;
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
    EXPECT_EQ(parts.object, c.object) << c.url;
  }
}

TEST(HttpClientUrls, AMalformedAddressIsAnInvalidUrl) {
  pv_errs errs;
  const pv_connection_settings settings = direct();
  pv_http_client client(&errs, &settings);
  EXPECT_FALSE(client.getURL("no scheme here"));
  EXPECT_EQ(errs.getLastErrorString(), "Http-transmission failed with error: invalid url");
}

}  // namespace
