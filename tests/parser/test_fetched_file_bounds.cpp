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
  // The settings never allow more than the library's own bound.
  settings.setMaxReplyBytes(0);
  EXPECT_EQ(settings.getMaxReplyBytes(), pv_http_client::kMaxReplyBytes);
  settings.setMaxReplyBytes(pv_http_client::kMaxReplyBytes + 1);
  EXPECT_EQ(settings.getMaxReplyBytes(), pv_http_client::kMaxReplyBytes);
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
TEST_F(FetchedFileBounds, TheRequestTimeLimitEndsTheReadingOfAFetchedFile) {
  pv_connection_settings settings = sessionSettings();
  settings.setRequestTimeLimit(1);
  pv_filesource source(&errs, &settings);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(source.open(base("bigmods").c_str(), pv_filesource::KIND_MOD_FILE, false))
      << errs.getLastErrorString();
  // The limit itself is the event: the reading goes on once it has passed.
  while (std::chrono::steady_clock::now() < started + std::chrono::milliseconds(1100))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_LE(readLines(source, 1000000), 64);
  EXPECT_FALSE(source.isReadWhole());
  EXPECT_NE(errs.getLastErrorString().find("time limit of 1 seconds passed"), std::string::npos)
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
