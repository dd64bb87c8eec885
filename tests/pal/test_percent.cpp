// Percent decoding.

#include <cctype>
#include <gtest/gtest.h>

#include <string>

#include "pal/percent_decode.h"
#include "pal/str_decode_error.h"

namespace {

// One input with its expected outcome; decoded is null in failing rows and must not be compared
// there.
struct Case {
  const char* text;
  bool plusIsSpace;
  const char* extraReserved;
  const char* decoded;  // when code is 0
  int code;
  unsigned offset;
};

TEST(PercentDecode, DecodesOrFailsWithCodeAndOffset) {
  // Code 1 is an escape cut short by the end of the text, 5 an escape that is not two hex digits
  // or that yields a zero byte, and 6 a character that should have been escaped. The offset points
  // at the offending character or at the percent sign: "ab%4" fails at 2. "%+1" and "% 1" must
  // fail because number parsers such as strtol would accept the sign or the blank.
  const Case cases[] = {
      {"a%41b", false, nullptr, "aAb", 0, 0},
      {"%7e%7E", false, nullptr, "~~", 0, 0},
      {"a+b", true, nullptr, "a b", 0, 0},
      {"a+b", false, nullptr, "a+b", 0, 0},
      {"%2B", true, nullptr, "+", 0, 0},
      {"%C3%A9", false, nullptr, "\xc3\xa9", 0, 0},
      {"name=x&y=1;(ok)!*'~@,$:/?._-", false, nullptr, "name=x&y=1;(ok)!*'~@,$:/?._-", 0, 0},
      {"", false, nullptr, "", 0, 0},
      {"ab%4", false, nullptr, nullptr, 1, 2},
      {"%", false, nullptr, nullptr, 1, 0},
      {"%00", false, nullptr, nullptr, 5, 0},
      {"x%zz", false, nullptr, nullptr, 5, 1},
      {"%+1", false, nullptr, nullptr, 5, 0},
      {"% 1", false, nullptr, nullptr, 5, 0},
      {"a b", false, nullptr, nullptr, 6, 1},
      {"a\"b", false, nullptr, nullptr, 6, 1},
      {"ab#", false, nullptr, nullptr, 6, 2},
      {"\xc3\xa9", false, nullptr, nullptr, 6, 0},
      {"a&b", false, "&", nullptr, 6, 1},
      {"a\x7f", false, nullptr, nullptr, 6, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "text '" << c.text << "'");
    try {
      const std::string decoded = PAL::percentDecode(c.text, c.plusIsSpace, c.extraReserved);
      // Reached only when nothing was thrown, so a row that expects a failure is reported here.
      EXPECT_EQ(c.code, 0);
      if (c.code == 0) {
        EXPECT_EQ(decoded, c.decoded);
      }
    } catch (const PAL::StrDecodeError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.offset(), c.offset);
    }
  }
}

TEST(PercentDecode, MustBeEscaped) {
  EXPECT_FALSE(PAL::mustBeEscaped('a', true, "a"));  // letters and digits always stand
  EXPECT_FALSE(PAL::mustBeEscaped('+', false, nullptr));
  EXPECT_TRUE(PAL::mustBeEscaped('+', true, nullptr));
  EXPECT_TRUE(PAL::mustBeEscaped('=', false, "=&"));
  EXPECT_FALSE(PAL::mustBeEscaped('@', false, "="));
  for (char c : std::string(" \"#%<>[\\]^`{|}\x01")) {
    EXPECT_TRUE(PAL::mustBeEscaped(c, false, nullptr)) << "character " << int(c);
  }
  // Tested apart from the loop because a string built from a literal ends at its first zero byte.
  EXPECT_TRUE(PAL::mustBeEscaped('\0', false, nullptr));
  // Bytes from 0x80 up may be negative as char, so this covers the signed case.
  EXPECT_TRUE(PAL::mustBeEscaped(static_cast<char>(0x80), false, nullptr));
}

TEST(PercentDecode, ErrorText) {
  try {
    PAL::percentDecode("a b", false);
    FAIL() << "no error";
  } catch (const PAL::StrDecodeError& e) {
    EXPECT_EQ(e.text(), L"Decoding error: Unescaped special character (offset 1)");
  }
}

}  // namespace

// A file name as a URL's path: every byte but the unreserved ones and "/" is escaped, and the
// URL decodes to exactly the name's bytes.
TEST(FileUrlPath, EscapesEveryReservedByteAndDecodesToTheName)
{
  // The percent sign in the name is itself escaped, so the literal text "%E9" becomes "%25E9" and
  // stays distinct from the byte 0xE9, which becomes "%E9".
  EXPECT_EQ(PAL::fileUrlPath("/d/pct%E9-caf\xE9/h#x?y a\\b~._-"), "/d/pct%25E9-caf%E9/h%23x%3Fy%20a%5Cb~._-");
  std::string every;
  // Starts at 1 because percentDecode rejects "%00", so a zero byte could not make the round trip.
  for (int byte = 1; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
  const std::string url = PAL::fileUrlPath(every);
  for (const char c : url) {
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || std::string("-._~/%").find(c) != std::string::npos) << c;
  }
  EXPECT_EQ(PAL::percentDecode(url, false), every);
}
