// The progress page reader on pages fed to it directly: how it treats a line that never ends.

#include <gtest/gtest.h>

#include <string>

#include "server/reply_page_reader.h"
#include "wizard_test_support.h"

using namespace wizard;

namespace {

const std::string kTitle = "<HTML><HEAD><TITLE>Parvex searching...</TITLE></HEAD><BODY>\n";
const std::string kAddress = "<SCRIPT>window.location.replace(\"../cgi/r.pl?file=F1.dat\")</SCRIPT>\n";

class ReplyPageReaderTest : public ::testing::Test {
 protected:
  wiztest::RecordingWindow window;
  ServerMessageTarget target{window.window()};
  ReplyPageReader reader{target};

  bool feed(const std::string& text) { return reader.feed(text.data(), text.size()); }
};

}  // namespace

// A page that streams without line feeds is read no further once its line passes the bound,
// however the bytes are split into blocks.
TEST_F(ReplyPageReaderTest, EndlessLineStopsTheReading) {
  const struct {
    const char* name;
    std::size_t block;
  } cases[] = {{"one block", ReplyPageReader::kMaxLineLength + 1}, {"small blocks", 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wiztest::RecordingWindow window;
    ServerMessageTarget target(window.window());
    ReplyPageReader reader(target);
    ASSERT_TRUE(reader.feed(kTitle.data(), kTitle.size()));
    const std::string dots(c.block, '.');
    std::size_t fed = 0;
    bool reading = true;
    while (reading && fed <= 2 * ReplyPageReader::kMaxLineLength) {
      reading = reader.feed(dots.data(), dots.size());
      fed += dots.size();
    }
    EXPECT_FALSE(reading);
    EXPECT_GT(fed, ReplyPageReader::kMaxLineLength);
    EXPECT_LE(fed, ReplyPageReader::kMaxLineLength + c.block);
    EXPECT_FALSE(reader.feed(kAddress.data(), kAddress.size()));  // nothing more is read
    EXPECT_EQ(reader.finish(false), WIZ_E_NOT_PARVEX_SERVER);
    EXPECT_EQ(reader.resultAddress(), L"");
  }
}

// A line at the bound is still a line, also when it arrives in many blocks.
TEST_F(ReplyPageReaderTest, LongLineWithinTheBoundIsRead) {
  ASSERT_TRUE(feed(kTitle));
  std::string line = std::string(ReplyPageReader::kMaxLineLength - kAddress.size() + 1, '.') + kAddress;
  ASSERT_EQ(line.size() - 1, ReplyPageReader::kMaxLineLength);
  for (std::size_t at = 0; at < line.size(); at += 1000) EXPECT_TRUE(feed(line.substr(at, 1000)));
  EXPECT_EQ(reader.finish(false), kRequestOk);
  EXPECT_EQ(reader.resultAddress(), L"../cgi/r.pl?file=F1.dat");
}

// An error line before the endless line keeps its result.
TEST_F(ReplyPageReaderTest, ErrorBeforeAnEndlessLineIsKept) {
  ASSERT_TRUE(feed(kTitle + "Sorry, the search failed\n"));
  EXPECT_FALSE(feed(std::string(ReplyPageReader::kMaxLineLength + 1, '.')));
  EXPECT_EQ(reader.finish(false), WIZ_E_SEARCH_ERROR);
}
