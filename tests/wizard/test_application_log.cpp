#include <gtest/gtest.h>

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

}  // namespace

TEST(ApplicationLog, FoldsLineBreaksAndTagsByLevel) {
  const struct {
    int level;
    const wchar_t* message;
    const char* tag;
    const char* logged;
  } cases[] = {
      {1, L"a\r\nb\nc", "ERR", "a;b;c"}, {2, L"w\rx", "WNG", "w\rx"}, {4, L"i", "INF", "i"},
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
