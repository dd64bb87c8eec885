// The main configuration file fetched from the search server's parameter script.
#include <gtest/gtest.h>

#include <string>

#include "../peers/peer_process.h"
#include "parvex_dat_fixture.h"
#include "config/pv_datfile.h"

namespace {

using halvorn::pv_datfile;
using halvorn_test::PeerProcess;
using halvorn_test::TempFolder;

// One file on disk is read twice, once through the peer's script and once by its path, so any
// difference between the two objects comes from the way it was fetched.
TEST(ParvexDatRemote, FetchedFileEqualsTheLocalOne) {
  TempFolder folder;
  const std::string path = folder.write("parvex.dat", halvorn_test::parvexDatText(""));
  PeerProcess peer("parvex_dat_peer.py", folder.path(), {"--file", path});
  // A port of 0 ends the test here, before a URL is built from the peer's address.
  ASSERT_NE(peer.port(), 0);

  halvorn::pv_connection_settings settings;
  settings.setSessionID("session42");
  settings.setProxyServerType(halvorn::pv_connection_settings::PROXY_TYPE_NO_PROXY);
  pv_datfile remote((peer.baseUrl() + "/parvex/cgi/").c_str(), 0, &settings);
  pv_datfile local(path.c_str(), 0, nullptr);
  EXPECT_EQ(halvorn_test::errorCodes(remote), "");
  // The logged request shows how the address is put together: the base URL, then the script name
  // and query, then the session ID taken from the settings.
  EXPECT_NE(peer.log().find("REQUEST GET /parvex/cgi/get_params.pl?Show=PV_PARVEX_DAT&sessionID=session42"),
            std::string::npos);

  EXPECT_EQ(remote.getDatabases()->getNumberOfDatabases(), local.getDatabases()->getNumberOfDatabases());
  EXPECT_EQ(remote.getCronOptions()->getNumberOfCronJobs(), 2);
  EXPECT_TRUE(remote.getParseOptions()->getParseRule(1)->isCompiled());
  // Same sections, same lines, same kept text: saved alike.
  EXPECT_EQ(halvorn_test::savedText(folder, remote), halvorn_test::parvexDatText(""));
  EXPECT_EQ(halvorn_test::savedText(folder, local), halvorn_test::parvexDatText(""));
}

TEST(ParvexDatRemote, StatusPageInPlaceOfTheFileRecords2307) {
  TempFolder folder;
  const std::string path = folder.write("parvex.dat", halvorn_test::parvexDatText(""));
  PeerProcess peer("parvex_dat_peer.py", folder.path(), {"--file", path});
  ASSERT_NE(peer.port(), 0);
  halvorn::pv_connection_settings settings;
  settings.setProxyServerType(halvorn::pv_connection_settings::PROXY_TYPE_NO_PROXY);
  pv_datfile remote((peer.baseUrl() + "/status/cgi/").c_str(), 0, &settings);
  EXPECT_FALSE(remote.isValid());
  EXPECT_EQ(remote.getLastError(), 2307);
  // The section object is still there to be asked after the failed read, and reports itself as
  // unavailable.
  EXPECT_FALSE(remote.getDatabases()->isSectionAvailable());
}

TEST(ParvexDatRemote, IncludeLinesOfAFetchedFileAreNotFollowed) {
  TempFolder folder;
  // The included file exists and holds cluster lines, so the empty node script below cannot be put
  // down to a missing file.
  const std::string include = folder.write("nodes.inc", halvorn_test::includedClusterLines());
  const std::string path = folder.write("parvex.dat", halvorn_test::parvexDatText(include));
  PeerProcess peer("parvex_dat_peer.py", folder.path(), {"--file", path});
  ASSERT_NE(peer.port(), 0);
  halvorn::pv_connection_settings settings;
  settings.setProxyServerType(halvorn::pv_connection_settings::PROXY_TYPE_NO_PROXY);
  pv_datfile remote((peer.baseUrl() + "/cgi/").c_str(), 0, &settings);
  // The whole text is compared, so a second code beside 260 would fail the test too.
  EXPECT_EQ(halvorn_test::errorCodes(remote), "260 ");
  EXPECT_EQ(remote.getClusterParams()->getParvexNodeScript(), "");
}

}  // namespace
