/*
 * Checks a connection settings object: its defaults, the joining of proxy user and password,
 * copying and resetting. The setters for the proxy server and the proxy type affect the same
 * state, so the order in which they are called decides which type remains.
 */
#include <gtest/gtest.h>

#include "core/pv_connection_settings.h"

namespace {

using halvorn::pv_connection_settings;

TEST(ConnectionSettings, DefaultsAndTheFourTextConstructor) {
  const pv_connection_settings defaults;
  EXPECT_EQ(defaults.getProxyServerType(), pv_connection_settings::PROXY_TYPE_PRECONFIG);
  EXPECT_EQ(defaults.getHttpProtocol(), pv_connection_settings::HTTP_SYSTEM_DEFAULT);
  EXPECT_EQ(defaults.getConnectionTimeout(), 60);
  EXPECT_EQ(defaults.getSessionID(), "");

  const pv_connection_settings four("S1", "proxy:8080", "user", "pw");
  EXPECT_EQ(four.getSessionID(), "S1");
  EXPECT_EQ(four.getProxyServer(), "proxy:8080");
  EXPECT_EQ(four.getProxyUsername(), "user");
  EXPECT_EQ(four.getProxyPassword(), "pw");
  // Unlike setProxyServer(), the constructor leaves the type at its default even when a server is
  // named.
  EXPECT_EQ(four.getProxyServerType(), pv_connection_settings::PROXY_TYPE_PRECONFIG);
}

TEST(ConnectionSettings, ANamedProxyServerSelectsTheNamedProxy) {
  pv_connection_settings settings;
  settings.setProxyServerType(pv_connection_settings::PROXY_TYPE_NO_PROXY);
  // Naming a server overrides the type chosen just before.
  settings.setProxyServer("proxy");
  EXPECT_EQ(settings.getProxyServerType(), pv_connection_settings::PROXY_TYPE_SPECIFY);

  pv_connection_settings reverse;
  reverse.setProxyServer("proxy");
  // In this order the explicit type comes last and stays.
  reverse.setProxyServerType(pv_connection_settings::PROXY_TYPE_NO_PROXY);
  EXPECT_EQ(reverse.getProxyServerType(), pv_connection_settings::PROXY_TYPE_NO_PROXY);
  // An empty name selects nothing, so the type is left alone.
  reverse.setProxyServer("");
  EXPECT_EQ(reverse.getProxyServerType(), pv_connection_settings::PROXY_TYPE_NO_PROXY);
}

TEST(ConnectionSettings, ProxyUserAndPassword) {
  // The colon appears only if both parts are given, and a password without a user gives an empty
  // text.
  struct Case {
    const char* user;
    const char* password;
    const char* joined;
  } cases[] = {{"u", "p", "u:p"}, {"u", "", "u"}, {"", "p", ""}, {"", "", ""}};
  for (const Case& c : cases) {
    pv_connection_settings settings;
    settings.setProxyUsername(c.user);
    settings.setProxyPassword(c.password);
    EXPECT_EQ(settings.getProxyUserAndPassword(), c.joined);
  }
}

TEST(ConnectionSettings, CopiesAndDefaults) {
  pv_connection_settings settings("S", "p", "u", "w");
  // Protocol and timeout are set to values other than the defaults, so the checks below show that
  // copyFrom() carried them over.
  settings.setHttpProtocol(pv_connection_settings::HTTP_1_0);
  settings.setConnectionTimeout(5);
  pv_connection_settings copy;
  copy.copyFrom(&settings);
  EXPECT_EQ(copy.getHttpProtocol(), pv_connection_settings::HTTP_1_0);
  EXPECT_EQ(copy.getConnectionTimeout(), 5);
  EXPECT_EQ(copy.getProxyPassword(), "w");
  copy.defaultValues();
  EXPECT_EQ(copy.getSessionID(), "");
  EXPECT_EQ(copy.getConnectionTimeout(), 60);
  EXPECT_EQ(copy.getHttpProtocol(), pv_connection_settings::HTTP_SYSTEM_DEFAULT);
}

}  // namespace
