// A file fetched from the search server is read within the bounds of its connection settings:
// the reply's size, the entries of the file (counted while it is read), the stop request and
// the request's time limit, which reach the reading as well as the transfer.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "../peers/peer_process.h"
#include "chemistry/pv_enzymefile.h"
#include "chemistry/pv_masses.h"
#include "chemistry/pv_modfile.h"
#include "config/pv_databases.h"
#include "config/pv_datfile.h"
#include "core/pv_config_file_errors.h"
#include "core/pv_connection_settings.h"
#include "core/pv_errs.h"
#include "core/pv_filesource.h"
#include "core/pv_http_client.h"
#include "taxonomy/pv_taxonomyfile.h"

namespace {

using namespace halvorn;

pv_connection_settings sessionSettings() {
  pv_connection_settings settings;
  settings.setProxyServerType(pv_connection_settings::PROXY_TYPE_NO_PROXY);
  settings.setSessionID("S1");
  settings.setConnectionTimeout(10);
  return settings;
}

// Every entry of a file object's error list, one per line.
std::string allErrors(const pv_errors& file) {
  std::string text;
  const pv_errs& errs = *file.getErrorHandler();
  for (int i = 1; i <= errs.getNumberOfErrors(); ++i) text += errs.getErrorString(i) + "\n";  // numbered from 1
  return text;
}

class FetchedFileBounds : public ::testing::Test {
 protected:
  halvorn_test::PeerProcess peer{"search_server_peer.py", HALVORN_TEST_TMP "/parser"};
  pv_errs errs;
  void SetUp() override { ASSERT_NE(peer.port(), 0) << "the test peer did not start"; }
  std::string base(const std::string& words) const { return peer.baseUrl() + "/" + words + "/cgi/"; }

  // Reads the lines of the open `source` (at most `most`); their count.
  static int readLines(pv_filesource& source, int most) {
    char buffer[511];
    int length = 0;
    char* start = nullptr;
    int lines = 0;
    while (lines < most && source.getLine(buffer, sizeof buffer, &length, &start)) ++lines;
    return lines;
  }
};

TEST_F(FetchedFileBounds, AReplyPastTheSettingsBoundIsRefusedAsItArrives) {
  pv_connection_settings settings = sessionSettings();
  settings.setMaxReplyBytes(100000);
  pv_http_client client(&errs, &settings);
  EXPECT_FALSE(client.getEnzymes(base("hugeenz").c_str()));
  EXPECT_EQ(errs.getLastError(), 2305);
  EXPECT_NE(errs.getLastErrorString().find("reply larger than 100000 bytes"), std::string::npos)
      << errs.getLastErrorString();
  EXPECT_LE(client.getResult().size(), 100000u);
  // 0 asks for the default; a caller may raise the bound up to the library's own, not beyond.
  settings.setMaxReplyBytes(0);
  EXPECT_EQ(settings.getMaxReplyBytes(), pv_connection_settings::kDefaultMaxReplyBytes);
  settings.setMaxReplyBytes(64u << 20);
  EXPECT_EQ(settings.getMaxReplyBytes(), 64u << 20);
  settings.setMaxReplyBytes(pv_http_client::kMaxReplyBytes + 1);
  EXPECT_EQ(settings.getMaxReplyBytes(), pv_http_client::kMaxReplyBytes);
}

// Without a caller's bounds a fetched file is bounded as the wizard bounds its lists: 4 MiB
// and 100,000 entries. A reply of 100 MB of enzymes is refused as it passes 4 MiB, where it
// was read whole (over a million enzymes, 1.5 GB at its peak).
TEST_F(FetchedFileBounds, TheDefaultsBoundAFetchedFileAsTheWizardsListsAre) {
  pv_connection_settings settings = sessionSettings();  // no bound set
  ASSERT_EQ(settings.getMaxReplyBytes(), 4u * 1024u * 1024u);
  ASSERT_EQ(settings.getMaxEntries(), 100000);
  const pv_enzymefile enzymes(base("hugeenz").c_str(), &settings);
  EXPECT_FALSE(enzymes.isValid());
  EXPECT_NE(allErrors(enzymes).find("reply larger than 4194304 bytes"), std::string::npos) << allErrors(enzymes);
  EXPECT_EQ(enzymes.getNumberOfEnzymes(), 0);
  // 0 asks for the default entry bound again; a caller may raise it.
  settings.setMaxEntries(0);
  EXPECT_EQ(settings.getMaxEntries(), 100000);
  settings.setMaxEntries(200000);
  EXPECT_EQ(settings.getMaxEntries(), 200000);
}

// A main configuration of 100,001 databases (and no parse rules) stops at the default entry
// bound, and says so: the databases read before the stop are not checked for parse rules the
// unread rest of the file would hold, so that 200,000 findings do not bury the reason.
TEST_F(FetchedFileBounds, AMainConfigurationPastTheEntryBoundNamesTheBound) {
  pv_connection_settings settings = sessionSettings();
  settings.setMaxReplyBytes(16u << 20);  // the lines alone are within the default, with room
  const pv_datfile main(base("manydb").c_str(), 0, &settings);
  EXPECT_FALSE(main.isValid());
  EXPECT_NE(main.getLastErrorString().find("more than 100000 entries"), std::string::npos)
      << main.getLastErrorString();
  EXPECT_EQ(allErrors(main).find("has no"), std::string::npos) << allErrors(main).substr(0, 2000);
}

// The session id is joined to the request percent-encoded, as the login requests send it:
// a blank, "&" or "#" in it neither ends it nor adds a parameter.
TEST_F(FetchedFileBounds, TheSessionIdIsPercentEncodedInTheRequest) {
  pv_connection_settings settings = sessionSettings();
  settings.setSessionID("S1 A&Show=X#Y%");
  const pv_enzymefile enzymes(base("sec").c_str(), &settings);
  EXPECT_NE(peer.log().find("get_params.pl?Show=PV_ENZYMES&sessionID=S1%20A%26Show%3DX%23Y%25 "), std::string::npos)
      << peer.log();
}

// Each list file of the session (2 enzymes, 3 modifications, 2 taxonomy choices, 4 database
// lines) reads whole at its own count and stops, invalid, one entry below it.
TEST_F(FetchedFileBounds, EachListFileStopsPastItsEntryBound) {
  const std::string address = base("sec");
  const struct {
    const char* kind;
    int entries;
    std::function<std::pair<bool, std::string>(const pv_connection_settings&)> read;
  } cases[] = {
      {"enzymes", 2,
       [&](const pv_connection_settings& s) {
         pv_enzymefile file(address.c_str(), &s);
         return std::make_pair(file.isValid(), allErrors(file));
       }},
      {"mod_file", 3,
       [&](const pv_connection_settings& s) {
         pv_masses masses(address.c_str(), &s);
         pv_modfile file(address.c_str(), &masses, false, &s);
         return std::make_pair(file.isValid(), allErrors(file));
       }},
      {"taxonomy", 2,
       [&](const pv_connection_settings& s) {
         pv_taxonomyfile file(address.c_str(), &s);
         return std::make_pair(file.isValid(), allErrors(file));
       }},
      {"parvex.dat", 4,
       [&](const pv_connection_settings& s) {
         pv_datfile file(address.c_str(), 0, &s);
         const bool listed = file.getDatabases() != nullptr && file.getDatabases()->getNumberOfDatabases() == 4;
         return std::make_pair(file.isValid() && listed, allErrors(file));
       }},
  };
  for (const auto& c : cases) {
    pv_connection_settings settings = sessionSettings();
    settings.setMaxEntries(c.entries);
    const auto whole = c.read(settings);
    EXPECT_TRUE(whole.first) << c.kind << ": " << whole.second;
    settings.setMaxEntries(c.entries - 1);
    const auto stopped = c.read(settings);
    EXPECT_FALSE(stopped.first) << c.kind;
    EXPECT_NE(stopped.second.find("more than " + std::to_string(c.entries - 1) + " entries"), std::string::npos)
        << c.kind << ": " << stopped.second;
  }
}

// The stop request, asked while the file is read, ends the reading within a few lines.
TEST_F(FetchedFileBounds, AStopRequestEndsTheReadingOfAFetchedFile) {
  bool stop = false;
  pv_connection_settings settings = sessionSettings();
  settings.setStopRequested([&stop] { return stop; });
  pv_filesource source(&errs, &settings);
  ASSERT_TRUE(source.open(base("bigmods").c_str(), pv_filesource::KIND_MOD_FILE, false))
      << errs.getLastErrorString();
  EXPECT_EQ(readLines(source, 10), 10);
  stop = true;
  EXPECT_LE(readLines(source, 1000000), 64);
  EXPECT_FALSE(source.isReadWhole());
  EXPECT_EQ(errs.getLastError(), PV_ERR_READ_STOPPED);
  EXPECT_NE(errs.getLastErrorString().find("request cancelled"), std::string::npos) << errs.getLastErrorString();
  EXPECT_EQ(source.stopReason().getLastError(), PV_ERR_READ_STOPPED);
}

// The request's time limit counts from the start of the fetch and holds for the reading too.
// The file is small (1,000 records, 47 KB) and the limit 3 s: its fetch ends far inside the
// limit even on a loaded machine, and its lines outnumber what is read between two looks at
// the clock.
TEST_F(FetchedFileBounds, TheRequestTimeLimitEndsTheReadingOfAFetchedFile) {
  pv_connection_settings settings = sessionSettings();
  settings.setRequestTimeLimit(3);
  pv_filesource source(&errs, &settings);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(source.open(base("midmods").c_str(), pv_filesource::KIND_MOD_FILE, false))
      << errs.getLastErrorString();
  // The limit itself is the event: the reading goes on once it has passed.
  while (std::chrono::steady_clock::now() < started + std::chrono::milliseconds(3100))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_LE(readLines(source, 1000000), 64);
  EXPECT_FALSE(source.isReadWhole());
  EXPECT_NE(errs.getLastErrorString().find("time limit of 3 seconds passed"), std::string::npos)
      << errs.getLastErrorString();
}

// Local files and buffers know no stop request, time limit or entry bound.
TEST(FetchedFileBoundsLocal, ABufferIsReadWhole) {
  pv_errs errs;
  pv_filesource source(&errs, nullptr);
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line\n";
  ASSERT_TRUE(source.readBuffer(lines.c_str(), static_cast<int>(lines.size())));
  char buffer[16];
  int count = 0;
  while (source.getLine(buffer, sizeof buffer, nullptr, nullptr)) ++count;
  EXPECT_EQ(count, 200);
  EXPECT_TRUE(source.isReadWhole());
  EXPECT_TRUE(source.countEntry());
}

}  // namespace
