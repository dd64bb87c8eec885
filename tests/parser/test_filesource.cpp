/*
 * Checks how pv_filesource sorts names into source types and how it delivers lines into a buffer
 * of fixed capacity. A test opens a file or hands over a memory buffer, then calls getLine until
 * it returns false, mostly through readAll. That false does not tell the end of the data from a
 * line that was too long; isReadWhole and the error list given to the constructor do.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/pv_errs.h"
#include "core/pv_filesource.h"
#include "temp_folder.h"

namespace {

using halvorn::pv_errs;
using halvorn::pv_filesource;

struct Line {
  std::string text;  // from the start pointer
  // As getLine reports it: leading blanks and a carriage return count, the line feed does not, so
  // it can be larger than the size of text.
  int length;
};

// Every line that getLine delivers with `capacity`.
std::vector<Line> readAll(pv_filesource& source, int capacity) {
  std::vector<Line> lines;
  std::vector<char> buffer(capacity);
  int length = -1;
  char* start = nullptr;
  // The buffer is reused by each call, so the text is copied into a string at once. The guard ends
  // the loop should getLine never return false.
  for (int guard = 0; guard < 10000 && source.getLine(buffer.data(), capacity, &length, &start); ++guard)
    lines.push_back({start, length});
  return lines;
}

TEST(SourceType, ClassifiesNames) {
  struct Case {
    const char* name;
    int type;
  } cases[] = {
      {nullptr, 0},  {"abc", 0},         {"HTTPS://x/", 3},          {"a.XML", 2},
      {"abcd", 1},   {"../config/x", 1}, {"http://h/a.xml", 4},      {"http://h/get", 3},
      {"https:", 3}, {"httpx://h/", 1},  {"local/unimod_2xml", 2},   {"Http:x.Xml", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(pv_filesource::getSourceType(c.name), c.type) << (c.name ? c.name : "null");
}

TEST(LineReading, LinesLoseLeadingBlanksAndTheirCarriageReturn) {
  pv_errs errs;
  pv_filesource source(&errs, nullptr);
  // The empty line in the middle is delivered and does not end the reading, and the last line
  // needs no line feed.
  const std::string text = "  Databases value\r\n\n\tx\n# c\r\nlast";
  ASSERT_TRUE(source.readBuffer(text.c_str(), static_cast<int>(text.size())));
  const std::vector<Line> lines = readAll(source, 999);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].text, "Databases value");
  // Two leading blanks, 15 characters of text and the carriage return.
  EXPECT_EQ(lines[0].length, 18);
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[1].length, 0);
  EXPECT_EQ(lines[2].text, "x");
  EXPECT_EQ(lines[3].text, "# c");
  EXPECT_EQ(lines[4].text, "last");
  EXPECT_TRUE(source.isReadWhole());
  EXPECT_EQ(errs.getNumberOfErrors(), 0);
}

TEST(LineReading, ALineOfCapacityMinusOneIsWhole) {
  pv_errs errs;
  pv_filesource source(&errs, nullptr);
  // A capacity of 999 leaves room for 998 characters and the terminating NUL. The last line fills
  // the buffer exactly where the data ends, with no line feed to follow.
  const std::string text = std::string(998, 'a') + "\n" + std::string(998, 'b') + "\nnext\n" + std::string(998, 'c');
  ASSERT_TRUE(source.readBuffer(text.c_str(), static_cast<int>(text.size())));
  const std::vector<Line> lines = readAll(source, 999);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].text, std::string(998, 'b'));
  EXPECT_EQ(lines[2].text, "next");
  EXPECT_EQ(lines[3].length, 998);
  EXPECT_TRUE(source.isReadWhole());
  EXPECT_TRUE(errs.isValid());
}

TEST(LineReading, ALongerLineIsCutEndsTheSourceAndIsAnError) {
  halvorn_test::TempFolder folder;
  const std::string path =
      folder.write("parvex.dat", "first\n" + std::string(999, 'x') + "\nnever read\n");
  pv_errs errs;
  pv_filesource source(&errs, nullptr);
  ASSERT_TRUE(source.open(path.c_str(), pv_filesource::KIND_PARVEX_DAT, false));
  const std::vector<Line> lines = readAll(source, 999);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, std::string(998, 'x'));
  EXPECT_FALSE(source.isReadWhole());
  EXPECT_FALSE(errs.isValid());
  EXPECT_EQ(errs.getLastError(), 265);
  EXPECT_EQ(errs.getLastErrorString(), "Line 2 of the file " + path +
                                           " is longer than 998 characters - the file was not read whole and "
                                           "will not be saved");
}

TEST(LineReading, CapacitiesOfTheReaders) {
  for (int capacity : {127, 299, 511, 999, 1023}) {
    pv_errs errs;
    pv_filesource source(&errs, nullptr);
    // For 127 this is a line of 126 characters, which fits, and one of 127, which is cut to 126.
    const std::string text = std::string(capacity - 1, 'w') + "\n" + std::string(capacity, 'v') + "\n";
    ASSERT_TRUE(source.readBuffer(text.c_str(), static_cast<int>(text.size())));
    const std::vector<Line> lines = readAll(source, capacity);
    ASSERT_EQ(lines.size(), 2u) << capacity;
    EXPECT_EQ(lines[1].length, capacity - 1);
    EXPECT_EQ(errs.getLastError(), 265) << capacity;
  }
}

TEST(LineReading, BuffersAndMissingFiles) {
  pv_errs errs;
  pv_filesource source(&errs, nullptr);
  // Null and a zero length are refused without an error entry, so only the return value tells.
  EXPECT_FALSE(source.readBuffer(nullptr, 5));
  EXPECT_FALSE(source.readBuffer("abc", 0));
  EXPECT_EQ(errs.getNumberOfErrors(), 0);

  const char withNul[] = "one\ntwo\0three\n";
  // The length comes from sizeof, less the literal's own terminator, because strlen would stop at
  // the NUL inside. "three" does not arrive as a line of its own.
  ASSERT_TRUE(source.readBuffer(withNul, sizeof withNul - 1));
  EXPECT_EQ(readAll(source, 999).size(), 2u);

  // The given length decides, not the terminator. The same source can be filled again after it was
  // read to its end.
  ASSERT_TRUE(source.readBuffer("only", 2));
  const std::vector<Line> lines = readAll(source, 999);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "on");

  EXPECT_FALSE(source.open("/nonexistent-folder/parvex.dat", pv_filesource::KIND_PARVEX_DAT, false));
  EXPECT_EQ(errs.getLastError(), 256);
  EXPECT_EQ(errs.getLastErrorString().rfind("Failed to open file /nonexistent-folder/parvex.dat for r. "
                                            "OS returned the following error: ", 0),
            0u)
      << errs.getLastErrorString();
  char buffer[16];
  int length = 0;
  char* start = nullptr;
  // After a failed open there is nothing to read, although this source delivered a buffer before.
  EXPECT_FALSE(source.getLine(buffer, sizeof buffer, &length, &start));
}

TEST(LineReading, AnUnknownKindOfRequestFetchesNothing) {
  pv_errs errs;
  pv_filesource source(&errs, nullptr);
  // Kind 8 stands for no request, so open returns false and leaves the list empty; the caller
  // learns of it from the return value alone.
  EXPECT_FALSE(source.open("http://127.0.0.1:1/cgi/", 8, false));
  EXPECT_EQ(errs.getNumberOfErrors(), 0);
}

}  // namespace
