// Strict number parsing, trimming and case folding.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <locale>
#include <string>
#include <vector>

#include "pal/number_parse.h"
#include "pal/str_cvt_error.h"
#include "pal/str_util.h"

namespace {

// The StrCvtError code that `parse` throws, or 0 when it does not throw.
int failureCode(const std::function<void()>& parse) {
  // Only StrCvtError is turned into a code; another exception type escapes and fails the calling
  // test.
  try {
    parse();
  } catch (const PAL::StrCvtError& e) {
    return e.code();
  }
  return 0;
}

// One row of the table below; value is ignored when code is not 0.
struct IntCase {
  const wchar_t* text;
  int base;
  std::int32_t value;  // expected when code is 0
  int code;
};

TEST(NumberParse, ToIntReadsTheWholeTextOrFails) {
  // Code 1 means no number could be read or it is out of range; code 2 means a number was read but
  // text remains. So "x" gives 1 while "42x" gives 2, and "18" in base 8 reads 1 and stops at the
  // 8. Hexadecimal text may fill all 32 bits, so "FFFFFFFF" is -1, whereas decimal 2147483648 is
  // rejected. Base 0 takes the base from the prefix: "0x10" is 16, "010" is 8 and "10" is 10.
  const IntCase cases[] = {
      {L" 42 ", 10, 42, 0},
      {L"\t\r\n-17\n", 10, -17, 0},
      {L"+8", 10, 8, 0},
      {L"42x", 10, 0, 2},
      {L"4 2", 10, 0, 2},
      {L"x", 10, 0, 1},
      {L"", 10, 0, 1},
      {L" \t ", 10, 0, 1},
      {L"-", 10, 0, 1},
      {L"2147483647", 10, 2147483647, 0},
      {L"-2147483648", 10, INT32_MIN, 0},
      {L"2147483648", 10, 0, 1},
      {L"FFFFFFFF", 16, -1, 0},
      {L"0x1f", 16, 31, 0},
      {L"100000000", 16, 0, 1},
      {L"17", 8, 15, 0},
      {L"18", 8, 0, 2},
      {L"0x10", 0, 16, 0},
      {L"010", 0, 8, 0},
      {L"10", 0, 10, 0},
      {L"1.5", 10, 0, 2},
      {L"\x0664\x0662", 10, 0, 1},  // Arabic-Indic digits are not digits here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "text '" << c.text << "' base " << c.base);
    std::int32_t value = 0;
    // The assignment happens inside the lambda, so value keeps its 0 if the parse throws.
    EXPECT_EQ(failureCode([&] { value = PAL::toInt(std::wstring(c.text), c.base); }), c.code);
    if (c.code == 0) {
      EXPECT_EQ(value, c.value);
    }
    // The narrow form reads exactly the same.
    std::string narrow;
    // Characters beyond ASCII become '?', which is no digit either, so the Arabic-Indic row still
    // expects code 1.
    for (const wchar_t* p = c.text; *p; ++p) narrow.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    EXPECT_EQ(failureCode([&] { PAL::toInt(narrow, c.base); }), c.code);
  }
}

TEST(NumberParse, NarrowTargetsCheckTheirRange) {
  // The bit-pattern rule follows the width of the target: FFFF fills 16 bits and reads as -1.
  EXPECT_EQ(PAL::toShort(L"FFFF", 16), -1);
  EXPECT_EQ(PAL::toShort(L"-32768", 10), -32768);
  // Decimal text must fit the signed range, so 40000 fails although it would fit in 16 bits. The
  // next check needs a 17th bit and fails in hexadecimal too.
  EXPECT_EQ(failureCode([] { PAL::toShort(L"40000", 10); }), 1);
  EXPECT_EQ(failureCode([] { PAL::toShort(L"10000", 16); }), 1);
  EXPECT_EQ(PAL::toUShort(L"65535"), 65535);
  EXPECT_EQ(failureCode([] { PAL::toUShort(L"65536"); }), 1);
  // A minus sign is refused for unsigned targets instead of wrapping round to 65535, as the C
  // library's strtoul family would do.
  EXPECT_EQ(failureCode([] { PAL::toUShort(std::string("-1")); }), 1);
  EXPECT_EQ(PAL::toChar("ff", 16), -1);
  EXPECT_EQ(PAL::toChar("41", 16), 'A');
  EXPECT_EQ(PAL::toChar("-128", 10), -128);
  EXPECT_EQ(failureCode([] { PAL::toChar("128", 10); }), 1);
  // Hexadecimal 100 is 256 and needs nine bits, one more than a char holds.
  EXPECT_EQ(failureCode([] { PAL::toChar("100", 16); }), 1);
  EXPECT_EQ(PAL::toUInt(L"4294967295"), 4294967295u);
  EXPECT_EQ(failureCode([] { PAL::toUInt(L"4294967296"); }), 1);
  EXPECT_EQ(failureCode([] { PAL::toUInt(L"-1"); }), 1);
  // Surrounding blanks and the 0x prefix are both accepted in base 16.
  EXPECT_EQ(PAL::toULong(L" 0xFFFFFFFF ", 16), 0xFFFFFFFFu);
}

TEST(NumberParse, RealsAreReadInTheClassicForm) {
  struct RealCase {
    const wchar_t* text;
    double value;
    int code;
  };
  // The two codes work as for integers. "1,5" and "1e" give 2 because 1 is read and the rest is
  // left over, while "e5" and "." hold no number at all. "0x1p3" reads just the 0, so hexadecimal
  // floats are not supported. Infinity and NaN words are refused although strtod would take them,
  // and 1e400 exceeds the range of a double.
  const RealCase cases[] = {
      {L" 1.5 ", 1.5, 0},      {L"-2.5e3", -2500.0, 0}, {L"+.25", 0.25, 0},
      {L"7.", 7.0, 0},         {L"1e-3", 0.001, 0},     {L"1,5", 0, 2},
      {L"1.5.2", 0, 2},        {L"1e", 0, 2},           {L"e5", 0, 1},
      {L".", 0, 1},            {L"inf", 0, 1},          {L"nan", 0, 1},
      {L"-infinity", 0, 1},    {L"0x1p3", 0, 2},        {L"1e400", 0, 1},
      {L"", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "text '" << c.text << "'");
    double value = 0;
    EXPECT_EQ(failureCode([&] { value = PAL::toDouble(std::wstring(c.text)); }), c.code);
    if (c.code == 0) {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
  }
  EXPECT_FLOAT_EQ(PAL::toFloat("3.25"), 3.25f);
  // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the range check uses the
  // target type.
  EXPECT_EQ(failureCode([] { PAL::toFloat("1e39"); }), 1);
  EXPECT_DOUBLE_EQ(PAL::toDouble(std::string("\t1234.5678\r\n")), 1234.5678);
}

// A locale whose numbers use a decimal comma, as a user's locale may.
struct DecimalComma : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(NumberParse, LocaleArgumentDoesNotChangeTheForm) {
  // The locale takes ownership of the facet and deletes it with its last reference, so there is no
  // delete here.
  const std::locale comma(std::locale::classic(), new DecimalComma);
  EXPECT_DOUBLE_EQ(PAL::toDouble(L"1.5", comma), 1.5);
  // Even with a comma locale, parsing stops after the 1 and reports leftover text.
  EXPECT_EQ(failureCode([&] { PAL::toDouble(L"1,5", comma); }), 2);
}

TEST(NumberParse, ToBoolReadsWordsOnlyWhenAsked) {
  EXPECT_TRUE(PAL::toBool(L"true", true));
  EXPECT_FALSE(PAL::toBool(L" false ", true));
  // Without the word option "true" holds no readable value, hence code 1 and not 2.
  EXPECT_EQ(failureCode([] { PAL::toBool(L"true", false); }), 1);
  EXPECT_TRUE(PAL::toBool(L"1", true));
  EXPECT_TRUE(PAL::toBool(L"1", false));
  EXPECT_FALSE(PAL::toBool(L"0", false));
  // Numbers other than 0 and 1 are out of range for a bool in both modes, rather than counting as
  // true.
  EXPECT_EQ(failureCode([] { PAL::toBool(L"2", true); }), 1);
  EXPECT_EQ(failureCode([] { PAL::toBool(L"2", false); }), 1);
  // Words match in lower case only. In the next line "true" is read first and the extra x makes it
  // code 2.
  EXPECT_EQ(failureCode([] { PAL::toBool(L"TRUE", true); }), 1);
  EXPECT_EQ(failureCode([] { PAL::toBool(L"truex", true); }), 2);
  EXPECT_EQ(failureCode([] { PAL::toBool(L"1x", true); }), 2);
}

TEST(NumberParse, ListsSplitAtDelimiters) {
  std::vector<std::int32_t> ints;
  PAL::toIntList(L"1, 2,3", ints, 10, std::locale::classic(), L" ,");
  EXPECT_EQ(ints, (std::vector<std::int32_t>{1, 2, 3}));
  // Adjacent delimiters produce no empty token, so "1,,2" gives two values and not an error.
  PAL::toIntList(L"1,,2", ints, 10, std::locale::classic(), L" ,");
  EXPECT_EQ(ints, (std::vector<std::int32_t>{1, 2}));
  // The vector still holds 1 and 2 from the call above; each call starts by discarding old
  // contents, even for empty input.
  PAL::toIntList(L"", ints, 10, std::locale::classic(), L",");
  EXPECT_TRUE(ints.empty());

  // A token is not trimmed: leading whitespace is passed over, anything after the value is
  // code 2, and the values before the bad token stay in the vector.
  PAL::toIntList(L" 4;5", ints, 10, std::locale::classic(), L";");
  EXPECT_EQ(ints, (std::vector<std::int32_t>{4, 5}));
  // The token "8 " ends in a blank, which is not a delimiter here, so 8 is not stored and only 7
  // remains.
  EXPECT_EQ(failureCode([&] { PAL::toIntList(L"7;8 ;9", ints, 10, std::locale::classic(), L";"); }), 2);
  EXPECT_EQ(ints, (std::vector<std::int32_t>{7}));
  EXPECT_EQ(failureCode([&] { PAL::toIntList(L"7;x", ints, 10, std::locale::classic(), L";"); }), 1);

  std::vector<std::int16_t> shorts;
  // Base and range rules apply per element: ffff becomes -1 and 10 becomes 16.
  PAL::toShortList(L"ffff 10", shorts, 16, std::locale::classic(), L" ");
  EXPECT_EQ(shorts, (std::vector<std::int16_t>{-1, 16}));
  EXPECT_EQ(failureCode([&] { PAL::toShortList(L"1 99999", shorts, 10, std::locale::classic(), L" "); }), 1);

  std::vector<std::uint32_t> ulongs;
  PAL::toULongList(L"4294967295|0", ulongs, 10, std::locale::classic(), L"|");
  EXPECT_EQ(ulongs, (std::vector<std::uint32_t>{4294967295u, 0}));

  std::vector<bool> bools;
  PAL::toBoolList(L"true,0,false,1", bools, true, std::locale::classic(), L",");
  EXPECT_EQ(bools, (std::vector<bool>{true, false, false, true}));
  // The word option reaches each token, so "true" fails here after 1 was read.
  EXPECT_EQ(failureCode([&] { PAL::toBoolList(L"1,true", bools, false, std::locale::classic(), L","); }), 1);
}

TEST(NumberParse, ErrorTextNamesTheCode) {
  try {
    PAL::toInt(L"42x");
    FAIL() << "no error";
  } catch (const PAL::StrCvtError& e) {
    // Expects the text for code 2, which "42x" causes by leaving the x unread.
    EXPECT_EQ(e.text(), L"Conversion error: Parsing of input incomplete");
  }
}

TEST(StrUtil, TrimsOnlySpaceTabLineFeedAndReturn) {
  EXPECT_EQ(PAL::trim(std::wstring(L" \t\r\n a b \n")), L"a b");
  EXPECT_EQ(PAL::trimLeft(std::wstring(L"  a ")), L"a ");
  EXPECT_EQ(PAL::trimRight(std::wstring(L"  a ")), L"  a");
  EXPECT_EQ(PAL::trim(std::wstring(L" \t\r\n")), L"");
  // Vertical tab and form feed stay, although isspace would count them as whitespace.
  EXPECT_EQ(PAL::trim(std::string("\va\f")), "\va\f");
  EXPECT_EQ(PAL::trim(std::string(" x ")), "x");
  EXPECT_EQ(PAL::trimLeft(std::string("\r\n")), "");
}

TEST(StrUtil, LowerCaseComparison) {
  const std::locale& classic = std::locale::classic();
  EXPECT_EQ(PAL::toLower(L"C:\\Data\\RUN.WIFF", classic), L"c:\\data\\run.wiff");
  EXPECT_EQ(PAL::toLowerCompare(L"Sample.RAW", L"sample.raw", classic), 0);
  EXPECT_LT(PAL::toLowerCompare(L"A", L"b", classic), 0);
  EXPECT_GT(PAL::toLowerCompare(L"b", L"A", classic), 0);
  // The two code units are given as separate elements so that the string is the same whether
  // wchar_t has 16 or 32 bits.
  const std::wstring pair = {0xD801, 0xDC00};  // surrogates are left as they are
  EXPECT_EQ(PAL::toLower(pair, classic), pair);
}

}  // namespace
