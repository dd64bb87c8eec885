#include <gtest/gtest.h>

#include "pal/ansi_code_page.h"
#include "pal/fixed_point_text.h"
#include "app/wizard_text.h"

TEST(FixedPointText, RoundsExactTiesAwayFromZero) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {1.0, 3, "1.000"},       {1000.5, 3, "1000.500"}, {1000.0625, 3, "1000.063"}, {0.125, 2, "0.13"},
      {-0.125, 2, "-0.13"},    {2.675, 2, "2.67"},      {0.0004, 3, "0.000"},       {-0.0004, 3, "0.000"},
      {9.9995, 3, "9.999"},    {9.99951, 3, "10.000"},  {2.5, 0, "3"},              {123456789.0, 1, "123456789.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(PAL::formatFixed(c.value, c.decimals), c.text) << c.value;
}

TEST(AnsiCodePage, ConvertsWindows1252BothWays) {
  const std::wstring wide = L"A\u00e9\u20ac\u2122\u0178\u00ff";
  const std::string bytes = "A\xe9\x80\x99\x9f\xff";
  EXPECT_EQ(PAL::toAnsiCodePage(wide), bytes);
  EXPECT_EQ(PAL::fromAnsiCodePage(bytes), wide);
}

TEST(AnsiCodePage, UnrepresentableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(PAL::toAnsiCodePage(L"a\u4e2db\xD83D\xDE00" L"c\u0100"), "a?b?c?");
  EXPECT_EQ(PAL::fromAnsiCodePage("\x81\x8d"), std::wstring(L"\u0081\u008d"));
}

TEST(WizardText, FillsPlaceholdersInOrder) {
  EXPECT_EQ(wizard::fillPlaceholders(L"Unknown error '%x'", {L"100a"}), L"Unknown error '100a'");
  EXPECT_EQ(wizard::fillPlaceholders(L"%s:%d %% %s", {L"a", L"1"}), L"a:1 % ");
}

TEST(WizardText, CatalogueHoldsTheNumberedTexts) {
  EXPECT_EQ(wizard::wizardString(199), L"Error calling FormatMessage (%d)");
  EXPECT_EQ(wizard::wizardString(217), L"No results file returned from search. (Search was  killed)");
}
