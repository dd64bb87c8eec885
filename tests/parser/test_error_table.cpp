/*
 * Checks the table that gives each error code its severity and its printf-style text. One test
 * walks all rows up to the end mark and tallies them, one compares chosen rows to the letter, and
 * the last records through pv_errs to show that the list takes text and severity from this table.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/pv_error_table.h"
#include "core/pv_errs.h"

namespace {

using halvorn::pv_error_row;
using halvorn::pv_errorTable;
using halvorn::pv_errs;
using halvorn::pv_lookUpErrorRow;

// Codes the library adds to the search server's own stand after 264 in family 1 (265: a
// configuration file whose line was too long to be read whole, and those after it).
bool isAddedCode(int code) { return code / 256 == 1 && code > 264; }

TEST(ErrorTable, HoldsEveryCodeOnceWithItsSeverity) {
  std::set<int> codes;
  std::set<int> families;
  std::map<int, int> perSeverity;
  std::set<int> serverCodes;
  // A row with code -1 ends the table, so no real error can use that code.
  for (const pv_error_row* row = pv_errorTable(); row->code != -1; ++row) {
    EXPECT_TRUE(codes.insert(row->code).second) << "duplicate code " << row->code;
    ASSERT_NE(row->format, nullptr) << row->code;
    // Added codes are still checked for duplicates and a text, but stay out of the tallies, so a
    // new one does not change the figures below.
    if (isAddedCode(row->code)) continue;
    serverCodes.insert(row->code);
    // The family is the code divided by 256: 2306 falls in family 9 and 4875 in family 19.
    families.insert(row->code / 256);
    ++perSeverity[row->severity];
  }
  EXPECT_EQ(serverCodes.size(), 228u);
  EXPECT_TRUE(codes.count(265) == 1);
  EXPECT_EQ(families.size(), 20u);
  // The five figures add up to the 228 server codes; no row has severity 5.
  EXPECT_EQ(perSeverity, (std::map<int, int>{{1, 99}, {2, 84}, {3, 19}, {4, 1}, {6, 25}}));
}

TEST(ErrorTable, RowsCarryTheServersTexts) {
  // Trailing blanks and doubled spaces count in the comparison, so a text tidied in the table
  // fails here.
  struct Case {
    int code;
    int severity;
    const char* format;
  } cases[] = {
      {0, 1, "This is number 0!"},
      {256, 1, "Failed to open file %s for %s"},
      {264, 1, "Failed to wtite to file '%s' (file not open or disk full)"},
      {1537, 1, "Cannot find file 'parvex.dat'. It contains the most important configuration parameters"},
      {1549, 2, "Missing quote in parse rule in %s: %s"},
      {2305, 1, "Http-transmission failed with error: %s"},
      {2306, 1, "Invalid URL: %s"},
      {2307, 1, "The Parvex service is not running. Unable to retrieve configuration file."},
      {2308, 1, "Wininet failure: %s"},
      {4096, 2, "Invalid session ID "},
      {4098, 2, "Failed to add new user - there is already another user (%s) with this id (%d) "},
      {4360, 1, "User is not logged in, so could not create a session "},
      {4363, 4, "The session has been terminated and is therefore no longer valid"},
      {4875, 6, "Called pv_security::getPermittedTasksForUser('%s') - user name  not found"},
      {4915, 3, "Called pv_session::pv_session(%s,[password])"},
      {5893, 2, "Expected length of uncompressed data (%u) differs from actual length (%lu)"},
      {5894, 1, "Uncompressed data longer (%lu) than maxium permitted (%lu)"},
      {6160, 3, "Changed %s parse rule from rule %d to %d"},
  };
  for (const Case& c : cases) {
    const pv_error_row* row = pv_lookUpErrorRow(c.code);
    // An assertion rather than an expectation, because the next lines read through the pointer.
    ASSERT_NE(row, nullptr) << c.code;
    EXPECT_EQ(row->severity, c.severity) << c.code;
    EXPECT_STREQ(row->format, c.format) << c.code;
  }
}

TEST(ErrorTable, RecordingUsesTheTable) {
  pv_errs errs;
  // Code 0 is an ordinary row of severity 1, so recording it adds an error.
  errs.setError(0);
  EXPECT_EQ(errs.getLastErrorString(), "This is number 0!");
  EXPECT_EQ(errs.getErrorSeverity(-1), pv_errs::sev_error);
  errs.setError(7000);
  EXPECT_EQ(errs.getNumberOfErrors(), 1);
  EXPECT_EQ(pv_lookUpErrorRow(7000), nullptr);
}

}  // namespace
