#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/application_log.h"
#include "pal/code_cvt.h"

using wizard::ApplicationLog;

namespace {

std::vector<std::string> lines(const ApplicationLog& log) {
  const std::string text = PAL::toUtf8(log.text());
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "the text ends in a line break";
  return out;
}

// What was written to `file`, which is closed then.
std::string closedFileText(std::FILE* file) {
  std::fflush(file);
  struct stat info {};
  EXPECT_EQ(::fstat(::fileno(file), &info), 0);
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  EXPECT_EQ(::pread(::fileno(file), text.data(), text.size(), 0), info.st_size);
  std::fclose(file);
  return text;
}

}  // namespace

TEST(ApplicationLog, FoldsLineBreaksAndTagsByLevel) {
  const struct {
    int level;
    const wchar_t* message;
    const char* tag;
    const char* logged;
  } cases[] = {
      {1, L"a\r\nb\nc", "ERR", "a;b;c"}, {2, L"w\rx", "WNG", "w\\x0Dx"}, {4, L"i", "INF", "i"},
      {8, L"d", "DBG", "d"},             {16, L"d", "DBG", "d"},      {32, L"d", "DBG", "d"},
      {64, L"m", "", "m"},               {3, L"m", "", "m"},
  };
  for (const auto& c : cases) {
    ApplicationLog log;
    log.add(c.level, c.message);
    const std::vector<std::string> written = lines(log);
    ASSERT_EQ(written.size(), 1u);
    // Date and time follow the user's locale: check the shape, not the words.
    const std::regex shape("^[^ ]+( [^ ]+)* [^ ]+:" + std::string(c.tag) + ":([\\s\\S]*)$");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(written[0], match, shape)) << written[0];
    EXPECT_EQ(match[2].str(), c.logged);
    EXPECT_EQ(PAL::toUtf8(log.lastMessage()), c.logged);
  }
}

TEST(ApplicationLog, InternetErrorWithoutTextNamesTheCode) {
  ApplicationLog log;
  log.addInternetError(1, L"InternetOpenURL ('%s')", 12029, L"  ", L"");
  EXPECT_EQ(log.lastInternetError(), L"Error calling FormatMessage (12029)");
  EXPECT_EQ(log.lastMessage(), L"InternetOpenURL ('Error calling FormatMessage (12029)')");
  log.addInternetError(1, L"InternetOpen ('%s')", 12003, L" server said no \r\n", L"");
  EXPECT_EQ(log.lastMessage(), L"InternetOpen ('server said no')");
}

TEST(ApplicationLog, LinesFromSeveralThreadsNeverInterleave) {
  ApplicationLog log;
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&log, t] {
      const std::wstring message(200, static_cast<wchar_t>(L'a' + t));
      for (int i = 0; i < 200; ++i) log.add(4, message);
    });
  for (std::thread& writer : writers) writer.join();
  const std::regex whole("^.*:INF:(a{200}|b{200}|c{200}|d{200})$");
  const std::vector<std::string> written = lines(log);
  ASSERT_EQ(written.size(), 800u);
  for (const std::string& line : written) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

// The log keeps its newest lines within its ceiling: a flood of lines (or one huge message)
// drops the oldest, and each line stays whole.
TEST(ApplicationLog, CeilingDropsTheOldestLines) {
  ApplicationLog log;
  log.add(1, L"first line");
  const std::wstring filler(100, L'x');
  const std::size_t floodLines = 3 * ApplicationLog::kMaxCharacters / filler.size();
  for (std::size_t i = 0; i < floodLines; ++i) log.add(4, filler);
  log.add(1, std::wstring(10 * ApplicationLog::kMaxMessageCharacters, L'y'));
  log.add(1, L"last line");
  const std::wstring text = log.text();
  EXPECT_LE(text.size(), ApplicationLog::kMaxCharacters + 200);
  EXPECT_EQ(text.find(L"first line"), std::wstring::npos);
  EXPECT_EQ(text.size() - text.rfind(L"last line\r\n"), std::wstring(L"last line\r\n").size());
  EXPECT_NE(text.find(std::to_wstring(9 * ApplicationLog::kMaxMessageCharacters) + L" more characters)"),
            std::wstring::npos);
  const std::vector<std::string> kept = lines(log);
  ASSERT_FALSE(kept.empty());
  EXPECT_NE(kept.front().find(PAL::toUtf8(filler)), std::string::npos);
}

namespace {

// All that can be read from `fd` now (the descriptor is made non-blocking).
std::string drain(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string bytes;
  char buffer[65536];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
  return bytes;
}

}  // namespace

// Standard error a pipe that nobody reads: adding lines never waits for it, nor holds the log's
// lock while it writes; the lines that did not fit are counted and told with the next line
// that is copied.
TEST(ApplicationLog, AMirrorThatNobodyReadsNeverBlocks) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ApplicationLog log;
  log.mirrorTo(ends[1]);
  EXPECT_EQ(::fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0) << "the caller's descriptor stays as it was";
  constexpr int kLines = 20000;  // some 1.5 MB: far more than a pipe holds
  auto adding = std::async(std::launch::async, [&log] {
    for (int i = 0; i < kLines; ++i) log.add(2, L"warning line " + std::to_wstring(i));
  });
  const bool returned = adding.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "adding lines waits for a pipe that nobody reads";
  std::string copied = drain(ends[0]);
  if (!returned) {
    // Unblocks the old code's writer so that the test can end.
    while (adding.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) copied += drain(ends[0]);
  }
  EXPECT_GT(log.mirrorDropped(), 0u);
  EXPECT_LT(log.mirrorDropped(), static_cast<std::size_t>(kLines));
  EXPECT_NE(copied.find("warning line 0\n"), std::string::npos);
  log.add(1, L"after the reader came back");
  const std::string after = drain(ends[0]);
  EXPECT_NE(after.find("(" + std::to_string(log.mirrorDropped()) + " log lines were not copied here)\n"),
            std::string::npos)
      << after;
  EXPECT_NE(after.find(":ERR:after the reader came back\n"), std::string::npos) << after;
  EXPECT_EQ(lines(log).size(), static_cast<std::size_t>(kLines + 1)) << "the log itself keeps every line";
  // A reader that went away ends nothing: the line is dropped.
  ::close(ends[0]);
  const std::size_t dropped = log.mirrorDropped();
  log.add(1, L"nobody reads");
  EXPECT_EQ(log.mirrorDropped(), dropped + 1);
  ::close(ends[1]);
}

// A flood of lines: the copy on standard error keeps the log's own bound and says where it
// ends; a name that is no UTF-8 is copied with "\xHH" for its odd byte instead of being lost.
TEST(ApplicationLog, TheMirrorHasTheLogsBound) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ApplicationLog log;
  log.mirrorTo(::fileno(file));
  log.add(4, std::wstring(L"Opening Datasource:/data/caf") + wchar_t(0xDCE9) + L".mzXML");
  const std::size_t floodLines = 4 * ApplicationLog::kMaxCharacters / 40;
  for (std::size_t i = 0; i < floodLines; ++i) log.add(2, L"a warning of the search page, line " + std::to_wstring(i));
  const std::string copied = closedFileText(file);
  EXPECT_LE(copied.size(), ApplicationLog::kMaxCharacters + 200);
  EXPECT_NE(copied.find(":INF:Opening Datasource:/data/caf\\xE9.mzXML\n"), std::string::npos);
  EXPECT_NE(copied.find("(the copy of the log ends here: it has reached its bound of "), std::string::npos);
  EXPECT_GT(log.mirrorDropped(), floodLines / 2);
  EXPECT_NE(PAL::toUtf8(log.text()).find("line " + std::to_string(floodLines - 1) + "\r\n"), std::string::npos);
}

// A name from a data file can forge no line: a lone CR, a tab, ESC sequences, C1 controls and
// U+2028/U+2029 are shown escaped on the Log page, in its last message and in the copy on
// standard error, which never receives a control byte of a name. A C1 control shows as "\u0085",
// apart from a byte of the name that is no UTF-8 ("\x9B").
TEST(ApplicationLog, ControlsOfANameAreShownEscapedEverywhere) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ApplicationLog log;
  log.mirrorTo(::fileno(file));
  const std::wstring name = std::wstring(L"/d/run\r12:00:00:ERR:Search refused\x1B]0;t\x07\x1B[2J\t") + wchar_t(0x85) +
                            L"\u2028\u2029" + wchar_t(0xDC9B) + L".txt";
  log.add(1, L"Datasource '" + name + L"' doesn't exist");
  const std::string copied = closedFileText(file);
  const std::string shown =
      "Datasource '/d/run\\x0D12:00:00:ERR:Search refused\\x1B]0;t\\x07\\x1B[2J\\x09\\u0085\\u2028\\u2029\\x9B.txt' "
      "doesn't exist";
  const std::vector<std::string> written = lines(log);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_NE(written[0].find(":ERR:" + shown), std::string::npos) << written[0];
  EXPECT_EQ(PAL::toUtf8(log.lastMessage()), shown);
  ASSERT_FALSE(copied.empty());
  EXPECT_EQ(copied.find('\n'), copied.size() - 1) << copied;
  for (const char c : copied.substr(0, copied.size() - 1)) {
    const unsigned char byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte " << int(byte) << " in " << copied;
  }
  EXPECT_NE(copied.find(":ERR:" + shown + "\n"), std::string::npos) << copied;
}

// Two names show apart: a name holding the text "\x0D" is never shown as one holding a CR, and
// a right-to-left override in a name cannot turn round what the line shows after it.
TEST(ApplicationLog, EveryNameIsShownApart) {
  ApplicationLog log;
  log.add(1, L"Datasource '/d/run\r.txt' and '/d/run\\x0D.txt'");
  log.add(1, L"Datasource '/d/\u202Etxt.exe' and '/d/\u2067a\u200Fb\u061C'");
  const std::vector<std::string> written = lines(log);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_NE(written[0].find(":ERR:Datasource '/d/run\\x0D.txt' and '/d/run\\\\x0D.txt'"), std::string::npos)
      << written[0];
  EXPECT_NE(written[1].find(":ERR:Datasource '/d/\\u202Etxt.exe' and '/d/\\u2067a\\u200Fb\\u061C'"), std::string::npos)
      << written[1];
}
