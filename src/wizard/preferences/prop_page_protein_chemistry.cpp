/*
 * Offers the server's lists for choosing the search settings and keeps the two modification lists
 * free of common entries. Activation refills the lists from the preferences and then restores the
 * stored choices by text, falling back to the first entry in the single-choice lists. While the
 * page is shown, selection and focus notifications clear in one modification list what is chosen
 * in the other. Leaving writes the selected texts back. Clearing works by position, so both
 * modification lists must hold the same entries in the same order.
 */
#include "preferences/prop_page_protein_chemistry.h"

#include "preferences/wizard_preferences.h"
#include "app/wizard_text.h"

namespace wizard {

PropPageProteinChemistry::PropPageProteinChemistry(const WizardContext& context, WizardPreferences& preferences)
    : WizardToolTipPropPage(kTemplateId, L"Protein Chemistry"), context_(context), preferences_(preferences) {}

void PropPageProteinChemistry::onInit() {
  setSorted(kMissedCleavages, true);
  // One-digit texts sort in numeric order; a "10" would land between "1" and "2".
  for (int count = 0; count <= 9; ++count) addItem(kMissedCleavages, std::to_wstring(count), 0);
  // Both lists are sorted alike because exclude carries positions from one to the other. Sorting
  // only one of them would deselect the wrong entries.
  setSorted(kFixedModifications, true);
  setSorted(kVariableModifications, true);
}

void PropPageProteinChemistry::onSetActive() {
  // The lists are filled before anything is selected, since the selections below search the
  // entries by text.
  fill(kDatabase, preferences_.serverDatabases);
  fill(kEnzyme, preferences_.serverEnzymes);
  fill(kTaxonomy, preferences_.serverTaxonomies);
  fill(kFixedModifications, preferences_.serverModifications);
  fill(kVariableModifications, preferences_.serverModifications);
  if (selectEqual(kDatabase, preferences_.database)) {
    // With a known database only a missing enzyme falls back, so the stored enzyme survives
    // whenever the server still lists it.
    if (!selectEqual(kEnzyme, preferences_.enzyme)) selectFirst(kEnzyme);
  } else {
    // A database the server does not list: the enzyme starts over too.
    selectFirst(kDatabase);
    selectFirst(kEnzyme);
  }
  if (!selectEqual(kTaxonomy, preferences_.taxonomy)) selectFirst(kTaxonomy);
  if (!selectEqual(kMissedCleavages, preferences_.missedCleavages)) selectFirst(kMissedCleavages);
  selectMembers(kFixedModifications, preferences_.fixedModifications);
  selectMembers(kVariableModifications, preferences_.variableModifications);
}

int PropPageProteinChemistry::onKillActive() {
  storeSelected(kDatabase, preferences_.database);
  storeSelected(kEnzyme, preferences_.enzyme);
  storeSelected(kTaxonomy, preferences_.taxonomy);
  storeSelected(kMissedCleavages, preferences_.missedCleavages);
  // Unlike the single choices above, which keep their old value without a selection, these are
  // replaced outright: an empty selection stores an empty list.
  preferences_.fixedModifications = selectedTexts(kFixedModifications);
  preferences_.variableModifications = selectedTexts(kVariableModifications);
  return 0;
}

void PropPageProteinChemistry::onNotify(int id, plat::ui::Notification what, int /*delta*/) {
  const bool changed = what == plat::ui::Notification::SelectionChange;
  const bool leftList = what == plat::ui::Notification::KillFocus;
  // The list being worked on wins: choosing an entry as fixed removes it from the variable ones,
  // and the reverse holds below.
  if (id == kFixedModifications && (changed || leftList)) exclude(kFixedModifications, kVariableModifications);
  if (id == kVariableModifications && leftList) exclude(kVariableModifications, kFixedModifications);
  // No separate exclusion is needed for this case, as limitVariable begins with it.
  if (id == kVariableModifications && changed) limitVariable();
}

void PropPageProteinChemistry::fill(int id, const std::vector<std::wstring>& entries) {
  clearItems(id);
  // The item data is unused here; entries are found and stored by their text.
  for (const std::wstring& entry : entries) addItem(id, entry, 0);
}

bool PropPageProteinChemistry::selectEqual(int id, const std::wstring& value) {
  const int found = findItemText(id, value, true);
  // A miss leaves the current selection as it is, and the caller decides on the fallback.
  if (found < 0) return false;
  control(id).selection = found;
  return true;
}

void PropPageProteinChemistry::selectFirst(int id) {
  plat::ui::ControlState& list = control(id);
  // An empty list, such as before any server lists were retrieved, gets no selection instead of an
  // invalid index 0.
  list.selection = list.items.empty() ? -1 : 0;
}

void PropPageProteinChemistry::selectMembers(int id, const std::vector<std::wstring>& members) {
  // Old marks are cleared first, so that only the stored members end up selected.
  for (plat::ui::ListItem& item : control(id).items) item.selected = false;
  for (const std::wstring& member : members) setItemSelected(id, findItemText(id, member, true), true);
}

void PropPageProteinChemistry::exclude(int from, int to) {
  // The same index is used in both lists, which holds only while they are filled from the same
  // source and sorted alike.
  for (int index : selectedItems(from)) setItemSelected(to, index, false);
}

void PropPageProteinChemistry::limitVariable() {
  exclude(kVariableModifications, kFixedModifications);
  // The list's current position stands for the entry just chosen; without one there is nothing to
  // take back.
  const int caret = control(kVariableModifications).selection;
  if (caret < 0) return;
  // Nine selected entries pass. A tenth makes 10 > 9, and the entry at the current position is
  // deselected again before the warning appears.
  if (static_cast<int>(selectedItems(kVariableModifications).size()) <= kMaxVariableModifications) return;
  setItemSelected(kVariableModifications, caret, false);
  context_.ui.message(wizardString(kTooManyMessage), kWizardCaption, plat::ui::MessageIcon::Warning,
                      plat::ui::MessageButtons::Ok);
}

void PropPageProteinChemistry::storeSelected(int id, std::wstring& value) const {
  const plat::ui::ControlState* list = findControl(id);
  // With no selection the preference keeps its former value instead of being overwritten with an
  // empty text.
  if (list == nullptr || list->selection < 0) return;
  value = selectedText(id);
}

std::vector<std::wstring> PropPageProteinChemistry::selectedTexts(int id) const {
  std::vector<std::wstring> texts;
  const plat::ui::ControlState* list = findControl(id);
  for (int index : selectedItems(id)) texts.push_back(list->items[index].text);
  return texts;
}

void PropPageProteinChemistry::addToolTips() {
  setTooltip(kDatabase,
             L"Choose a protein database for Parvex searching.\nThe contents of this list are server dependent");
  setTooltip(kTaxonomy,
             L"Filter the sequence database for entries with a specific taxonomy.\nNote that some taxonomies may be "
             L"poorly represented and taxonomy\ninformation can be inaccurate.\nIn most cases, it is best to use the "
             L"default setting of All entries");
  setTooltip(kEnzyme,
             L"Specify the enzyme that was used to digest the protein sample.\nFurther information can be found on "
             L"the Parvex server help pages");
  setTooltip(kMissedCleavages,
             L"Should be kept low unless you know that the digest was inefficient or incomplete.\nUsing a high value "
             L"will increase search time and reduce specificity. Default: 1");
  setTooltip(kFixedModifications,
             L"Quantitative modifications are usually the result of deliberate derivatisation or tagging.\nMultiple "
             L"modifications can be selected and deselected by CTRL + left mouse button.\nA range can be selected by "
             L"SHIFT + left mouse button");
  setTooltip(kVariableModifications,
             L"Non-quantitative modifications are usually post-translational\nmodifications or chemical artefacts, "
             L"such as oxidation.\nThese should be used very sparingly, one or two at most.\nThe Parvex server will "
             L"impose a limit of 9");
}

}  // namespace wizard
