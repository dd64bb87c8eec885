// The user identification, stop-mass and log pages of the preferences sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/code_cvt.h"
#include "preferences/prop_page_log.h"
#include "preferences/prop_page_stop_masses.h"
#include "preferences/prop_page_user_id.h"
#include "scripted_ui.h"
#include "test_folder.h"
#include "preferences/text_entry_dialog.h"
#include "preferences/wizard_preferences.h"

using namespace wizard;
using Masses = PropPageStopMasses;
using Strings = std::vector<std::wstring>;

namespace {

// Drives three pages of the preferences sheet through their controls, addressed by id, and
// compares what a control shows, what the page holds and what the preferences object holds. Values
// go from WizardPreferences into a page at activate(), and the tests expect edits back in the
// preferences only after leave() or confirm(). For the stop masses the held order and the shown
// order differ, so the tests check both. The log page has no preferences behind it and reads the
// log of the fixture's context instead.
class PreferencePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The preferences are built here and not with the other members, so that the test registry is
    // in place before their constructor runs.
    makeTestFolderWithRegistry("wizprefpages");
    preferences = std::make_unique<WizardPreferences>();
  }

  // The texts of a list box in the order it shows them.
  static Strings shown(const plat::ui::PageDialog& page, int id) {
    Strings texts;
    // The control is used unchecked, so `id` must belong to a control of the page.
    for (const plat::ui::ListItem& item : page.findControl(id)->items) texts.push_back(item.text);
    return texts;
  }
  // The result is an index into the shown order, not the held one; -1 means that nothing is
  // selected.
  static int selection(const plat::ui::PageDialog& page, int id) { return page.findControl(id)->selection; }

  // Adds `text` through the "Add..." entry.
  void addMass(Masses& page, const std::wstring& text) {
    // The script has to be registered before the click that opens the dialog. It holds its own
    // copy of `text`, because it stays registered after this function returns, until the next call
    // replaces it.
    desktop.dialogs.scripts[TextEntryDialog::kTemplateId] = [text](plat::ui::DialogModel& dialog) {
      dialog.changeText(TextEntryDialog::kEdit, text);
      dialog.click(plat::ui::kIdOk);
    };
    page.click(Masses::kAdd);
  }

  // Declared before `context`, which is made from it.
  wiztest::ScriptedDesktop desktop;
  WizardContext context = desktop.context();
  std::unique_ptr<WizardPreferences> preferences;
};

TEST_F(PreferencePagesTest, UserIdentificationStoresNameAndEmail) {
  preferences->searchUserName = L"Ann";
  preferences->email = L"ann@example.org";
  PropPageUserID page(*preferences);
  page.activate();
  EXPECT_EQ(page.text(PropPageUserID::kName), L"Ann");
  EXPECT_EQ(page.text(PropPageUserID::kEmail), L"ann@example.org");
  page.type(PropPageUserID::kName, L"Bo");
  page.type(PropPageUserID::kEmail, L"bo@example.org");
  EXPECT_TRUE(page.leave());
  EXPECT_EQ(preferences->searchUserName, L"Bo");
  EXPECT_EQ(preferences->email, L"bo@example.org");
  // The second round starts from the stored values and ends with confirm(), the other way by which
  // edits reach the preferences.
  page.activate();
  page.type(PropPageUserID::kName, L"Cy");
  EXPECT_TRUE(page.confirm());
  EXPECT_EQ(preferences->searchUserName, L"Cy");
}

TEST_F(PreferencePagesTest, MassTextsAsTheListKeepsThem) {
  // Three decimals are kept, and leading blanks and trailing text are dropped. "0.0004" rounds to
  // 0.000 and so counts as zero, while a negative mass is accepted. 1000.0625 is exact in binary
  // and lies midway between two results: it must become 1000.063, where rounding half to even
  // would give 1000.062.
  const struct {
    const wchar_t* typed;
    const wchar_t* kept;  // empty: nothing is added
  } cases[] = {
      {L"1000.1234", L"1000.123"}, {L"abc", L""},      {L"0", L""},          {L"-5", L"-5.000"},
      {L" 842.5100 Da", L"842.510"}, {L"0.0004", L""}, {L"1000.0625", L"1000.063"}, {L"inf", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(Masses::formatMass(c.typed), c.kept) << PAL::toUtf8(c.typed);
}

TEST_F(PreferencePagesTest, AddKeepsEveryMassInOrderAndShowsThemSorted) {
  preferences->activeStopMasses = {L"2000.000"};
  Masses page(context, *preferences);
  page.activate();
  // Of the five texts "abc" and "0" are refused, and the repeated mass is kept twice, so one held
  // mass grows to four.
  for (const wchar_t* text : {L"1000.1234", L"abc", L"0", L"1000.1234", L"-5"}) addMass(page, text);
  EXPECT_EQ(page.activeMasses(), (Strings{L"2000.000", L"1000.123", L"1000.123", L"-5.000"}));
  EXPECT_EQ(shown(page, Masses::kActive), (Strings{L"-5.000", L"1000.123", L"1000.123", L"2000.000"}));
  // "-5.000" is at index 3 of the held list but sorts to the top of the box, hence 0.
  EXPECT_EQ(selection(page, Masses::kActive), 0);  // the last one added
  EXPECT_EQ(preferences->activeStopMasses, Strings{L"2000.000"});
  EXPECT_TRUE(page.leave());
  EXPECT_EQ(preferences->activeStopMasses, page.activeMasses());
}

TEST_F(PreferencePagesTest, MovingAppendsToTheOtherListAndSelectsThere) {
  preferences->activeStopMasses = {L"500.000", L"900.000"};
  preferences->inactiveStopMasses = {L"100.000", L"300.000", L"700.000"};
  Masses page(context, *preferences);
  page.activate();
  // The inactive masses are already in sorted order here, so shown index 1 is also held index 1.
  page.choose(Masses::kInactive, 1);  // "300.000"
  page.click(Masses::kToActive);
  EXPECT_EQ(page.activeMasses(), (Strings{L"500.000", L"900.000", L"300.000"}));
  EXPECT_EQ(shown(page, Masses::kActive), (Strings{L"300.000", L"500.000", L"900.000"}));
  EXPECT_EQ(selection(page, Masses::kActive), 0);
  // The box the entry came from is left without a selection.
  EXPECT_EQ(selection(page, Masses::kInactive), -1);

  // Works on the selection that the move has just left on "300.000".
  page.doubleClick(Masses::kActive);  // "300.000" goes back, to the end
  EXPECT_EQ(page.inactiveMasses(), (Strings{L"100.000", L"700.000", L"300.000"}));
  // The entry is last in the held list but shown at index 1, between 100.000 and 700.000, so it is
  // looked up through the selection.
  EXPECT_EQ(shown(page, Masses::kInactive)[static_cast<std::size_t>(selection(page, Masses::kInactive))], L"300.000");

  page.click(Masses::kAllToInactive);
  EXPECT_TRUE(page.activeMasses().empty());
  // The active masses are appended in their held order, 500.000 then 900.000, behind the three
  // already there.
  EXPECT_EQ(page.inactiveMasses(), (Strings{L"100.000", L"700.000", L"300.000", L"500.000", L"900.000"}));
  EXPECT_FALSE(page.isEnabled(Masses::kAllToInactive));
  EXPECT_TRUE(page.isEnabled(Masses::kAllToActive));
  EXPECT_TRUE(page.confirm());
  EXPECT_EQ(preferences->inactiveStopMasses, page.inactiveMasses());
  EXPECT_TRUE(preferences->activeStopMasses.empty());
}

TEST_F(PreferencePagesTest, ButtonsFollowTheSelectionAndDeleteTakesOnlyTheSelectedEntry) {
  preferences->activeStopMasses = {L"500.000"};
  preferences->inactiveStopMasses = {L"100.000", L"300.000"};
  Masses page(context, *preferences);
  page.activate();
  for (int id : {Masses::kToActive, Masses::kToInactive, Masses::kDelete}) EXPECT_FALSE(page.isEnabled(id)) << id;
  // Clicks on disabled buttons must change nothing; both inactive masses are still there
  // afterwards.
  page.click(Masses::kDelete);
  page.click(Masses::kToActive);
  EXPECT_EQ(page.inactiveMasses().size(), 2u);

  page.choose(Masses::kActive, 0);
  page.choose(Masses::kInactive, 1);  // clears the active box's selection
  EXPECT_EQ(selection(page, Masses::kActive), -1);
  EXPECT_TRUE(page.isEnabled(Masses::kToActive));
  EXPECT_FALSE(page.isEnabled(Masses::kToInactive));
  // Focus alone clears the other box's selection and selects nothing in its own, so Delete has no
  // entry to work on.
  page.focusList(Masses::kActive);
  EXPECT_EQ(selection(page, Masses::kInactive), -1);
  EXPECT_FALSE(page.isEnabled(Masses::kDelete));

  page.choose(Masses::kInactive, 0);
  page.click(Masses::kDelete);
  EXPECT_EQ(page.inactiveMasses(), Strings{L"300.000"});
  EXPECT_EQ(page.activeMasses(), Strings{L"500.000"});
  // Deleting does not pass the selection on to the next entry.
  EXPECT_FALSE(page.isEnabled(Masses::kDelete));
}

TEST_F(PreferencePagesTest, LogShowsTheLogOfTheMomentWithTheCaretAtItsEnd) {
  PropPageLog page(context.log);
  // Added after the page was built, so the text can only come from the log as it is at activate().
  context.log->add(kLogInfo, L"first");
  page.activate();
  const std::wstring first = page.text(PropPageLog::kText);
  EXPECT_NE(first.find(L"first"), std::wstring::npos);
  // Start and end both equal the text's length: an empty selection, which is the caret behind the
  // last character.
  EXPECT_EQ(page.selectionStart(), first.size());
  EXPECT_EQ(page.selectionEnd(), first.size());

  context.log->add(kLogWarning, L"second");
  // An open page does not follow the log; the new entry appears only with the next activate().
  EXPECT_EQ(page.text(PropPageLog::kText), first);
  page.activate();
  EXPECT_EQ(page.text(PropPageLog::kText), context.log->text());
  EXPECT_NE(page.text(PropPageLog::kText).find(L"second"), std::wstring::npos);
  EXPECT_EQ(page.selectionStart(), context.log->text().size());
}

}  // namespace
