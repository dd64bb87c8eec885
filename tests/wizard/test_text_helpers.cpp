#include <gtest/gtest.h>

#include <algorithm>

#include "pal/ansi_code_page.h"
#include "pal/code_cvt.h"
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

// What the wizard logs, shows or hands to another program never holds the password of an
// address, nor a whole session id, whatever characters the id holds.
TEST(WizardText, AddressSecretsAreMasked) {
  const struct {
    const wchar_t* text;
    const wchar_t* masked;
  } cases[] = {
      {L"Open URL 'http://bob:pw@h:8080/cgi/x'", L"Open URL 'http://bob:***@h:8080/cgi/x'"},
      {L"Taxonomy file http://u:p@ss@h/cgi/get_params.pl?Show=PV_TAXONOMY failed",
       L"Taxonomy file http://u:***@h/cgi/get_params.pl?Show=PV_TAXONOMY failed"},
      {L"a https://h/x and HTTP://x:y@z/", L"a https://h/x and HTTP://x:***@z/"},
      {L"http://user@h/ keeps a user without a password", L"http://user@h/ keeps a user without a password"},
      {L"no address: user:pw@host", L"no address: user:pw@host"},
      {L"http://h/x?sessionID=0123456789abc&b=1", L"http://h/x?sessionID=0123...&b=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(wizard::maskAddressSecrets(c.text), c.masked) << PAL::toUtf8(c.text);

  EXPECT_EQ(wizard::withoutUserInfo(L"http://bob:pw@h/cgi/r.pl?x=1"), L"http://h/cgi/r.pl?x=1");
  EXPECT_EQ(wizard::withoutUserInfo(L"https://bob@h/"), L"https://h/");
  EXPECT_EQ(wizard::withoutUserInfo(L"http://h/a@b"), L"http://h/a@b");

  const std::wstring id = L"S1 LONG&SESSION;ID42xyz";
  const std::wstring masked = wizard::maskKnownSecret(
      L"get_params.pl?Show=PV_ENZYMES&sessionID=S1 LONG&SESSION;ID42xyz and S1%20LONG%26SESSION%3BID42xyz", id);
  EXPECT_EQ(masked, L"get_params.pl?Show=PV_ENZYMES&sessionID=S1 L... and S1 L...");
}

// What a box or a status line shows of a text of any length: short texts whole, long ones cut
// to a bounded excerpt marked " [...]", long unbroken runs broken into lines.
TEST(WizardText, ShownExcerptIsBounded) {
  using wizard::shownExcerpt;
  const std::wstring sentence = L"The spectrum cannot be read at this point. ";
  EXPECT_EQ(shownExcerpt(L"Login failed\r\nbad password"), L"Login failed\nbad password");
  EXPECT_EQ(shownExcerpt(sentence + sentence), sentence + sentence);  // under every bound: whole
  const struct {
    std::wstring text;
    const char* what;
  } longTexts[] = {
      {std::wstring(250000, L'x'), "one line of 250,000 characters"},
      {[&] { std::wstring t; for (int i = 0; i < 6000; ++i) t += sentence; return t; }(), "250 KB of words"},
      {[] { std::wstring t; for (int i = 0; i < 100000; ++i) t += L"ab\n"; return t; }(), "100,000 lines"},
  };
  for (const auto& c : longTexts) {
    const std::wstring shown = shownExcerpt(c.text);
    EXPECT_LE(shown.size(), wizard::kShownCharacters + wizard::kShownLines + 6) << c.what;
    EXPECT_EQ(shown.substr(shown.size() - 6), L" [...]") << c.what;
    std::size_t lines = 1;
    std::size_t longest = 0;  // the longest run without a blank or line break
    std::size_t run = 0;
    for (const wchar_t ch : shown) {
      run = ch == L'\n' || ch == L' ' ? 0 : run + 1;
      longest = std::max(longest, run);
      if (ch == L'\n') ++lines;
    }
    EXPECT_LE(lines, wizard::kShownLines) << c.what;
    EXPECT_LE(longest, wizard::kShownUnbrokenRun + 6) << c.what;
  }
  // A text exactly at the bound is shown whole.
  const std::wstring atBound(wizard::kShownCharacters, L' ');
  EXPECT_EQ(shownExcerpt(atBound), atBound);
}

// The box that tells of files refused past the queue names them as a person reads them (a
// Latin-1 byte as "\xE9", as every name is shown), without their folders, and says how many more the Log page lists;
// the whole text fits the box without a cut.
TEST(WizardText, RefusedFilesAreNamedInTheirBox) {
  std::vector<std::wstring> names;
  for (int i = 0; i < 8; ++i) names.push_back(L"/data/runs/run-" + std::to_wstring(i) + L".txt");
  names[2] = L"/data/dossier-\xDCE9t\xDCE9/caf\xDCE9.mzXML";
  const std::wstring text = wizard::refusedFilesText(names, 11, 64);
  EXPECT_EQ(text.rfind(L"Not searched, 64 files wait already:\nrun-0.txt\nrun-1.txt\ncaf\\xE9.mzXML\nrun-3.txt", 0), 0u);
  EXPECT_NE(text.find(L"\nrun-7.txt\nand 3 more (see the Log page)"), std::wstring::npos);
  EXPECT_EQ(text.find(L"/data"), std::wstring::npos);
  EXPECT_EQ(wizard::shownExcerpt(text), text);
  names.resize(2);
  EXPECT_EQ(wizard::refusedFilesText(names, 2, 64), L"Not searched, 64 files wait already:\nrun-0.txt\nrun-1.txt");
}
