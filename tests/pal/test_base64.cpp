// Base64 encoding and decoding of bytes and of arrays of numbers.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pal/assert_failure.h"
#include "pal/base64.h"
#include "pal/byte_order.h"
#include "pal/str_decode_error.h"

namespace {

// Code 0 means that nothing was thrown, so a test expecting a failure can't pass by accident when
// decoding succeeds.
struct DecodeFailure {
  int code = 0;
  unsigned offset = 0;
};

// Turns a decoding error into values that can be compared. Other exceptions, such as
// AssertFailure, are not caught here and fail the test.
DecodeFailure decodeFailure(const std::function<void()>& decode) {
  try {
    decode();
  } catch (const PAL::StrDecodeError& e) {
    return {e.code(), e.offset()};
  }
  return {};
}

std::wstring encode(const std::string& bytes, int32_t flags = 0) {
  // The old text proves that encoding replaces the output instead of appending to it, even when
  // there are no bytes.
  std::wstring out = L"stale";
  PAL::base64Encode(bytes.data(), bytes.size(), flags, out);
  return out;
}

TEST(Base64, EncodesGroupsWithPadding) {
  EXPECT_EQ(encode(""), L"");
  EXPECT_EQ(encode("abc"), L"YWJj");
  EXPECT_EQ(encode("a"), L"YQ==");
  EXPECT_EQ(encode("ab"), L"YWI=");
  // The 24 bits split into 62, 63, 62, 63, the two digits of the alphabet that are neither letters
  // nor numerals.
  EXPECT_EQ(encode(std::string("\xfb\xff\xbf", 3)), L"+/+/");
}

TEST(Base64, BreaksLinesEvery76Characters) {
  // 57 bytes are 19 groups of three and so 76 characters. A full line gets its line feed even when
  // nothing follows, which makes 77.
  const std::wstring one = encode(std::string(57, 'x'));
  EXPECT_EQ(one.size(), 77u);
  EXPECT_EQ(one.find(L'\n'), 76u);
  EXPECT_EQ(encode(std::string(57, 'x'), PAL::kBase64NoLineBreaks).find(L'\n'), std::wstring::npos);

  // The three bytes beyond 57 give a second line of 4 characters. It is not full, so no line feed
  // ends it.
  const std::wstring two = encode(std::string(60, 'x'));
  EXPECT_EQ(two.size(), 76u + 1 + 4);
  EXPECT_EQ(two[76], L'\n');
  EXPECT_NE(two.back(), L'\n');
  EXPECT_EQ(two.find(L'\r'), std::wstring::npos);
}

TEST(Base64, RefusesUnknownFlags) {
  std::wstring out;
  EXPECT_THROW(PAL::base64Encode("a", 1, 2, out), PAL::AssertFailure);
}

TEST(Base64, RoundTripsEveryByteValue) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // 37 leaves 1 when divided by 3, so successive lengths go through all three paddings. Lengths
  // above 57 also bring in line feeds, which the decoder is told to skip.
  for (std::size_t length = 0; length <= all.size(); length += 37) {
    const std::string bytes = all.substr(0, length);
    // The extra byte keeps the buffer from being empty at length 0, when data() could be null.
    std::vector<char> back(length + 1);
    EXPECT_EQ(PAL::base64Decode(encode(bytes), L"\n", back.size(), back.data()), length);
    EXPECT_EQ(std::string(back.data(), length), bytes);
  }
}

TEST(Base64, DecodesPaddedGroupsAnywhere) {
  char out[8] = {};
  // Padding closes its own group but not the text, so each half gives one "a".
  EXPECT_EQ(PAL::base64Decode(std::wstring_view(L"YQ==YQ=="), L"", sizeof out, out), 2u);
  EXPECT_EQ(std::string(out, 2), "aa");
  EXPECT_EQ(PAL::base64Decode(std::wstring_view(L" YWJj\r\n"), L" \t\r\n", sizeof out, out), 3u);
  EXPECT_EQ(PAL::base64Decode(std::wstring_view(L""), L"", 0, out), 0u);
}

// In these cases code 1 is a short group, 2 a lack of room, 3 a character that doesn't belong and
// 4 too much padding. For 1 and 2 the offset is the start of the group, for 3 and 4 the character
// itself.
struct FailureCase {
  const wchar_t* text;
  const wchar_t* skip;
  std::size_t capacity;
  int code;
  unsigned offset;
};

TEST(Base64, DecodingFailuresGiveCodeAndOffset) {
  const FailureCase cases[] = {
      {L"YW Jj", L" ", 8, 3, 2},     // no skipping inside a group
      {L"YQ===", L"", 8, 1, 4},      // one group, then a lone "="
      {L"Y===", L"", 8, 4, 3},       // a third "="
      {L"====", L"", 8, 4, 2},
      {L"YQ=j", L"", 8, 3, 3},       // a letter after padding
      {L"YW!j", L"", 8, 3, 2},
      {L"YW\u00e9j", L"", 8, 3, 2},  // above 127
      {L"YWJjYW", L"", 8, 1, 4},     // a short last group
      {L"YWJjYWJj", L"", 5, 2, 4},   // the second group does not fit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "text '" << c.text << "'");
    std::vector<char> out(c.capacity + 1);
    const DecodeFailure failure = decodeFailure([&] {
      PAL::base64Decode(std::wstring_view(c.text), std::wstring_view(c.skip), c.capacity, out.data());
    });
    EXPECT_EQ(failure.code, c.code);
    EXPECT_EQ(failure.offset, c.offset);
  }
}

TEST(Base64, KeepsBytesWrittenBeforeAFailure) {
  char out[8] = {};
  // The first group is complete and stored before the lone "=" fails, so a caller can find partial
  // output after an error.
  EXPECT_EQ(decodeFailure([&] { PAL::base64Decode(std::wstring_view(L"YQ==="), L"", sizeof out, out); }).code, 1);
  EXPECT_EQ(out[0], 'a');
}

TEST(Base64, ExcessivePaddingText) {
  std::vector<char> out(16);
  try {
    // The offset counts skipped characters too: the blank is 0, the two full groups are 1 to 8,
    // "Y" is 9 and the third "=" is 12.
    PAL::base64Decode(std::wstring_view(L" YWJjYWJjY==="), L" ", out.size(), out.data());
    FAIL() << "no error";
  } catch (const PAL::StrDecodeError& e) {
    EXPECT_EQ(e.text(), L"Decoding error: Excessive padding (offset 12)");
  }
}

TEST(Base64, NullOutputIsRefused) {
  EXPECT_THROW(PAL::base64Decode(std::wstring_view(L"YQ=="), L"", 4, nullptr), PAL::AssertFailure);
}

TEST(Base64, NarrowFormRefusesBytesAbove127) {
  char out[4] = {};
  EXPECT_EQ(PAL::base64Decode(std::string_view("YWJj"), std::string_view(" "), sizeof out, out), 3u);
  const DecodeFailure failure = decodeFailure([&] {
    PAL::base64Decode(std::string_view("YW\xc3\xa9"), std::string_view(""), sizeof out, out);
  });
  EXPECT_EQ(failure.code, 3);
  EXPECT_EQ(failure.offset, 2u);
}

TEST(Base64, ArraysInEitherByteOrder) {
  const std::uint32_t values[2] = {0x01020304, 0xA0B0C0D0};
  std::wstring big;
  PAL::base64EncodeArray(values, 4, 2, PAL::kByteOrderBig, big, PAL::kBase64NoLineBreaks);
  EXPECT_EQ(big, encode(std::string("\x01\x02\x03\x04\xa0\xb0\xc0\xd0", 8)));
  std::wstring little;
  PAL::base64EncodeArray(values, 4, 2, PAL::kByteOrderLittle, little, PAL::kBase64NoLineBreaks);
  EXPECT_EQ(little, encode(std::string("\x04\x03\x02\x01\xd0\xc0\xb0\xa0", 8)));
  EXPECT_EQ(values[0], 0x01020304u);  // the caller's data is left as it was

  std::uint32_t back[2] = {};
  // The result counts elements, not bytes: 2 for these 8 bytes.
  EXPECT_EQ(PAL::base64DecodeArray(big, PAL::kByteOrderBig, 4, 2, back), 2u);
  EXPECT_EQ(back[0], values[0]);
  EXPECT_EQ(back[1], values[1]);

  std::wstring empty = L"stale";
  PAL::base64EncodeArray(values, 4, 0, PAL::kByteOrderBig, empty, 0);
  EXPECT_EQ(empty, L"");
}

TEST(Base64, ArrayOfPartialElementsFails) {
  std::uint32_t out[2] = {};
  // Five bytes are one whole element of 4 and one byte over. The error points at the end of the
  // text, not at the odd byte.
  const std::wstring fiveBytes = encode("abcde");
  const DecodeFailure failure = decodeFailure([&] {
    PAL::base64DecodeArray(fiveBytes, PAL::kByteOrderLittle, 4, 2, out);
  });
  EXPECT_EQ(failure.code, 1);
  EXPECT_EQ(failure.offset, fiveBytes.size());
}

TEST(Base64, DoublesWithCounts) {
  const double values[3] = {1.5, -2.25, 1e300};
  std::wstring text;
  PAL::base64EncodeArray(values, 8, 3, PAL::kByteOrderBig, text, 0);

  double back[3] = {};
  // The two numbers are the least and the most values accepted. With three in the text, a least of
  // 4 gives code 1 and a most of 2 gives code 2.
  EXPECT_EQ(PAL::base64DecodeDoubles(text, PAL::kByteOrderBig, 1, 3, back), 3u);
  EXPECT_EQ(back[2], 1e300);
  EXPECT_EQ(decodeFailure([&] { PAL::base64DecodeDoubles(text, PAL::kByteOrderBig, 4, 4, std::vector<double>(4).data()); }).code, 1);
  EXPECT_EQ(decodeFailure([&] { PAL::base64DecodeDoubles(text, PAL::kByteOrderBig, 1, 2, back); }).code, 2);

  std::wstring one;
  PAL::base64EncodeArray(values, 8, 1, PAL::kByteOrderLittle, one, 0);
  double value = 0;
  EXPECT_TRUE(PAL::base64DecodeDouble(one, PAL::kByteOrderLittle, value, true));
  EXPECT_EQ(value, 1.5);
  // Without the last argument set, empty text is no error but returns false. With it set, text of
  // blanks alone fails at its end, offset 2.
  EXPECT_FALSE(PAL::base64DecodeDouble(L"", PAL::kByteOrderLittle, value, false));
  const DecodeFailure required = decodeFailure([&] { PAL::base64DecodeDouble(L"  ", PAL::kByteOrderLittle, value, true); });
  EXPECT_EQ(required.code, 1);
  EXPECT_EQ(required.offset, 2u);
}

TEST(Base64, UnknownByteOrderIsRefused) {
  const double value = 1.0;
  std::wstring text;
  // An unknown order is an assertion; it is not taken as the native one.
  EXPECT_THROW(PAL::base64EncodeArray(&value, 8, 1, PAL::kByteOrderUnknown, text, 0), PAL::AssertFailure);
}

}  // namespace
