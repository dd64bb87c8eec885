// Percent decoding.

#include <gtest/gtest.h>

#include <string>

#include "pal/percent_decode.h"
#include "pal/str_decode_error.h"

namespace {

struct Case {
  const char* text;
  bool plusIsSpace;
  const char* extraReserved;
  const char* decoded;  // when code is 0
  int code;
  unsigned offset;
};

TEST(PercentDecode, DecodesOrFailsWithCodeAndOffset) {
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
  EXPECT_TRUE(PAL::mustBeEscaped('\0', false, nullptr));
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
