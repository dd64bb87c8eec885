// Element names compare as the compound-file format compares them: same length, same code units
// after simple upper-casing, whatever the C library's locale.

#include <gtest/gtest.h>

#include "platform/storage/name_case.h"

namespace {

using storage::namesEqualIgnoringCase;
using storage::upcaseNameUnit;

TEST(NameCaseTest, UpperCasesLettersOfTheCommonScripts) {
  // Besides plain pairs the table holds units that must stay as they are: digits, the division
  // sign among the Latin-1 letters, an ideograph and lone surrogates. Others leave their block,
  // such as U+00FF to U+0178, or land in ASCII, such as the dotless i and the long s.
  const std::vector<std::pair<char16_t, char16_t>> cases = {
      {u'a', u'A'},         {u'z', u'Z'},         {u'A', u'A'},         {u'0', u'0'},         {u'_', u'_'},
      {u'\u00e9', u'\u00c9'}, {u'\u00fe', u'\u00de'}, {u'\u00f7', u'\u00f7'}, {u'\u00ff', u'\u0178'},
      {u'\u00df', u'\u00df'},  // sharp s has no single upper-case unit
      {u'\u00b5', u'\u039c'}, {u'\u0101', u'\u0100'}, {u'\u0100', u'\u0100'}, {u'\u013a', u'\u0139'},
      {u'\u017e', u'\u017d'}, {u'\u0131', u'I'},      {u'\u017f', u'S'},      {u'\u03b1', u'\u0391'},
      {u'\u03c2', u'\u03a3'}, {u'\u03c9', u'\u03a9'}, {u'\u03ac', u'\u0386'}, {u'\u03ce', u'\u038f'},
      {u'\u0434', u'\u0414'}, {u'\u0451', u'\u0401'}, {u'\u0461', u'\u0460'}, {u'\u04c2', u'\u04c1'},
      {u'\u0561', u'\u0531'}, {u'\u1e01', u'\u1e00'}, {u'\uff41', u'\uff21'}, {u'\u4e2d', u'\u4e2d'},
      {char16_t{0xD800}, char16_t{0xD800}}, {char16_t{0xDFFF}, char16_t{0xDFFF}},
  };
  for (const auto& [in, out] : cases) {
    // Prints the input unit in hexadecimal, which identifies the failing pair.
    EXPECT_EQ(upcaseNameUnit(in), out) << std::hex << static_cast<unsigned>(in);
  }
}

TEST(NameCaseTest, NamesAreEqualOnlyWithEqualLengthAndUnits) {
  struct Case {
    std::wstring a;
    std::wstring b;
    bool equal;
  };
  // Upper-casing never changes the length, so the sharp s does not match "SS": the names have six
  // and seven units. A trailing space counts. 0x10041 cut to 16 bits would be 0x41, the letter A,
  // and would wrongly match "a", so wide characters must not be truncated.
  const std::vector<Case> cases = {
      {L"SampleSubtree", L"samplesubtree", true},
      {L"Sample1", L"SAMPLE1", true},
      {L"Sample1", L"Sample10", false},
      {L"Idx", L"Idx ", false},
      {L"\u00e9t\u00e9", L"\u00c9T\u00c9", true},
      {L"\u0394elta", L"\u03b4ELTA", true},
      {L"stra\u00dfe", L"STRASSE", false},
      {L"a", std::wstring(1, static_cast<wchar_t>(0x10041)), false},  // not a UTF-16 unit
      {L"", L"", true},
  };
  for (const Case& c : cases) {
    // Compared in both directions, because the result must not depend on which name comes first.
    EXPECT_EQ(namesEqualIgnoringCase(c.a, c.b), c.equal) << storage::nameForMessage(c.a);
    EXPECT_EQ(namesEqualIgnoringCase(c.b, c.a), c.equal) << storage::nameForMessage(c.b);
  }
}

}  // namespace
