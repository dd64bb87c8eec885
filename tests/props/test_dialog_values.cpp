/*
 * Tests how atlu::DialogValues converts between the texts of a dialog's controls and numbers under
 * a given locale, and how it handles list items with attached data. Each test builds the object
 * over the fixture's dialog and string table, then sets a control and reads it back, or the
 * reverse. Failed conversions are caught as PAL::AppError and failed list operations as
 * _com_error, hence two separate helpers.
 */
#include <gtest/gtest.h>

#include <optional>

#include "atl_utils/dialog_values.h"
#include "pal/app_error.h"
#include "platform/com/com_error.h"

namespace {

constexpr int kEdit = 1000;
constexpr int kList = 1003;

// std::locale throws for a name that is not installed, so both spellings are tried. An empty
// result lets the test skip instead of fail.
std::optional<std::locale> germanLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) {
    try {
      return std::locale(name);
    } catch (const std::runtime_error&) {  // not installed under this name
    }
  }
  return std::nullopt;
}

class DialogValuesTest : public ::testing::Test {
 protected:
  atlu::DialogValues values(const std::locale& numbers) { return atlu::DialogValues(dialog, strings, numbers); }

  // The HRESULT and the message argument of the application error that `read` throws.
  template <class Read>
  std::pair<int32_t, std::wstring> failure(Read read) {
    // Only PAL::AppError is caught; another exception escapes and fails the test. A read that
    // succeeds yields a pair that matches no expected case.
    try {
      read();
    } catch (const PAL::AppError& e) {
      const auto arguments = e.message().arguments();
      return {e.hresult(), arguments.empty() ? L"" : arguments.front()};
    }
    return {0, L"<no failure>"};
  }

  plat::ui::PageDialog dialog{102};
  atlu::StringTable strings{{513, L"None"}, {514, L"Sum"}};
};

TEST_F(DialogValuesTest, ReadsNumbersInTheClassicLocale) {
  auto v = values(std::locale::classic());
  // White space around the number is ignored, including the tab and line end below; -32768 is the
  // lowest short.
  dialog.setText(kEdit, L" 12 ");
  EXPECT_EQ(v.getLong(kEdit), 12);
  dialog.setText(kEdit, L"\t-32768\r\n");
  EXPECT_EQ(v.getShort(kEdit), -32768);
  dialog.setText(kEdit, L"0.5");
  EXPECT_DOUBLE_EQ(v.getDouble(kEdit), 0.5);
}

TEST_F(DialogValuesTest, TextsThatDoNotConvertNameTheTextAsTyped) {
  auto v = values(std::locale::classic());
  struct Case {
    std::wstring text;
    char kind;  // d double, l long, s short
    int32_t hresult;
  };
  // 40000 is above the short maximum of 32767, and 2147483648 is one above the 32-bit maximum. The
  // classic locale has no decimal comma, and "1e" lacks the digits of its exponent.
  const Case cases[] = {
      {L"12a", 'l', atlu::DialogValues::kBadInteger},   {L"", 'l', atlu::DialogValues::kBadInteger},
      {L"40000", 's', atlu::DialogValues::kBadInteger}, {L"2147483648", 'l', atlu::DialogValues::kBadInteger},
      {L"1.5", 'l', atlu::DialogValues::kBadInteger},   {L"", 'd', atlu::DialogValues::kBadDouble},
      {L"0,5", 'd', atlu::DialogValues::kBadDouble},    {L"1e", 'd', atlu::DialogValues::kBadDouble},
  };
  for (const Case& c : cases) {
    dialog.setText(kEdit, c.text);
    const auto got = failure([&] {
      if (c.kind == 'd') v.getDouble(kEdit);
      if (c.kind == 'l') v.getLong(kEdit);
      if (c.kind == 's') v.getShort(kEdit);
    });
    EXPECT_EQ(got.first, c.hresult) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(got.second, c.text);
  }
}

TEST_F(DialogValuesTest, WritesEightSignificantDigitsWithoutTrailingZeros) {
  auto v = values(std::locale::classic());
  v.setDouble(kEdit, 0.1);
  EXPECT_EQ(dialog.text(kEdit), L"0.1");
  // Nine significant digits go in; rounding to eight turns the final 89 into 9.
  v.setDouble(kEdit, 1.23456789);
  EXPECT_EQ(dialog.text(kEdit), L"1.2345679");
  v.setLong(kEdit, -40);
  EXPECT_EQ(dialog.text(kEdit), L"-40");
}

TEST_F(DialogValuesTest, UsesTheDecimalCommaOfAGermanLocale) {
  const auto german = germanLocale();
  if (!german) GTEST_SKIP() << "de_DE.UTF-8 is not installed (setup.sh generates it with localedef)";
  auto v = values(*german);
  dialog.setText(kEdit, L"0,5");
  EXPECT_DOUBLE_EQ(v.getDouble(kEdit), 0.5);
  // The point is not the decimal sign in this locale, so the text must be refused rather than read
  // as 0.5 or 5.
  dialog.setText(kEdit, L"0.5");
  const auto got = failure([&] { v.getDouble(kEdit); });
  EXPECT_EQ(got.first, atlu::DialogValues::kBadDouble);
  EXPECT_EQ(got.second, L"0.5");
  v.setDouble(kEdit, 0.1);
  EXPECT_EQ(dialog.text(kEdit), L"0,1");
  v.setDouble(kEdit, 1.23456789);
  EXPECT_EQ(dialog.text(kEdit), L"1,2345679");
}

TEST_F(DialogValuesTest, ComboItemsCarryTheirData) {
  auto v = values(std::locale::classic());
  // Searching an empty list is an ordinary miss, not a failure.
  EXPECT_EQ(v.findComboItem(kList, 1), -1);
  dialog.setSorted(kList, true);
  EXPECT_EQ(v.addComboItem(kList, 514, 1), 0);
  EXPECT_EQ(v.addComboItem(kList, 513, 0), 0);  // sorted: "None" before "Sum"
  EXPECT_EQ(v.addComboItem(kList, 999, 5), 0);  // an absent string is the empty text
  // Each insertion went to the front, so the list is now the empty text, "None", "Sum", and data 1
  // sits at index 2. Index 1, selected below, is "None" with data 0.
  EXPECT_EQ(v.findComboItem(kList, 1), 2);
  EXPECT_EQ(v.findComboItem(kList, 7), -1);
  v.selectComboItem(kList, 1);
  EXPECT_EQ(v.selectedItemData(kList), 0);
}

TEST_F(DialogValuesTest, ListFailuresAreEFail) {
  auto v = values(std::locale::classic());
  auto hresultOf = [](auto call) {
    try {
      call();
    } catch (const _com_error& e) {
      return e.Error();
    }
    // S_OK means that nothing was thrown, so a call that wrongly succeeds fails the comparison
    // with E_FAIL.
    return S_OK;
  };
  v.addComboItem(kList, 513, 0);
  // The list has one item, so -1 and 1 are the nearest indexes outside it.
  EXPECT_EQ(hresultOf([&] { v.selectComboItem(kList, -1); }), E_FAIL);
  EXPECT_EQ(hresultOf([&] { v.selectComboItem(kList, 1); }), E_FAIL);
  EXPECT_EQ(hresultOf([&] { v.selectedItemData(kList); }), E_FAIL);  // nothing selected
  v.addComboItem(kList, 514, -1);  // the list's error value as data
  // Without the item whose data is -1, this search would be a plain miss and return -1.
  EXPECT_EQ(hresultOf([&] { v.findComboItem(kList, 3); }), E_FAIL);
}

}  // namespace
