/*
 * Edits two lists of masses as working copies: onInit fills them from the preferences, the buttons
 * and list boxes change them, and store writes both back. After a change refill rebuilds both
 * boxes and gives each entry its index in its vector as item data, which is how a selection in a
 * sorted box finds its element. A rebuild makes earlier indices stale, so a change edits the
 * vectors first, then refills, then selects by the new index.
 */
#include "preferences/prop_page_stop_masses.h"

#include <cmath>

#include "app/leading_number.h"
#include "pal/code_cvt.h"
#include "pal/fixed_point_text.h"
#include "preferences/text_entry_dialog.h"
#include "preferences/wizard_preferences.h"
#include "app/wizard_text.h"

namespace wizard {

PropPageStopMasses::PropPageStopMasses(const WizardContext& context, WizardPreferences& preferences)
    : WizardToolTipPropPage(kTemplateId, L"Stop Masses"), context_(context), preferences_(preferences) {}

// "1045.5642" becomes "1045.564". "0.0004" rounds to "0.000" and so gives the empty text, which
// add takes as nothing to enter.
std::wstring PropPageStopMasses::formatMass(const std::wstring& text) {
  const double mass = leadingDouble(text);
  if (!std::isfinite(mass)) return std::wstring();
  const std::wstring formatted = PAL::fromUtf8(PAL::formatFixed(mass, 3));
  return formatted == L"0.000" ? std::wstring() : formatted;
}

void PropPageStopMasses::doubleClick(int listId) {
  if (listId == kActive || listId == kInactive) moveSelected(listId);
}

void PropPageStopMasses::focusList(int listId) {
  if (listId == kActive || listId == kInactive) selectOnly(listId);
}

void PropPageStopMasses::onInit() {
  setSorted(kInactive, true);
  setSorted(kActive, true);
  active_ = preferences_.activeStopMasses;
  inactive_ = preferences_.inactiveStopMasses;
  refill();
}

int PropPageStopMasses::onKillActive() {
  store();
  return 0;
}

int PropPageStopMasses::onPageOk() {
  store();
  return 0;
}

void PropPageStopMasses::onCommand(int id) {
  switch (id) {
    case kAllToInactive: moveAll(active_, inactive_); break;
    case kAllToActive: moveAll(inactive_, active_); break;
    case kToInactive: moveSelected(kActive); break;
    case kToActive: moveSelected(kInactive); break;
    case kAdd: add(); break;
    case kDelete: removeSelected(); break;
    default: break;
  }
}

void PropPageStopMasses::onNotify(int id, plat::ui::Notification what, int /*delta*/) {
  // Other controls may report a selection change too; focusList ignores ids that are not one of
  // the two boxes.
  if (what == plat::ui::Notification::SelectionChange) focusList(id);
}

void PropPageStopMasses::addToolTips() {
  setTooltip(kInactive, L"The inactive list can be used to store defined m/z values for future use");
  setTooltip(kActive, L"m/z values on the active list will be removed from\n"
                      L"the experimental peak list before it is submitted to the Parvex server for searching.\n"
                      L"A typical use of stop masses is to remove trypsin autolysis peaks from a tryptic digest.\n"
                      L"Best to use sparingly, or not at all");
}

void PropPageStopMasses::refill() {
  clearItems(kInactive);
  for (std::size_t i = 0; i < inactive_.size(); ++i) addItem(kInactive, inactive_[i], static_cast<std::intptr_t>(i));
  clearItems(kActive);
  for (std::size_t i = 0; i < active_.size(); ++i) addItem(kActive, active_[i], static_cast<std::intptr_t>(i));
  updateButtons();
}

// The two "all" buttons depend on the vectors, the others on the selection in the boxes, so this
// has to run after either of them changes.
void PropPageStopMasses::updateButtons() {
  const bool inactiveSelected = control(kInactive).selection >= 0;
  const bool activeSelected = control(kActive).selection >= 0;
  enable(kAllToActive, !inactive_.empty());
  enable(kAllToInactive, !active_.empty());
  enable(kToActive, inactiveSelected);
  enable(kToInactive, activeSelected);
  enable(kDelete, inactiveSelected || activeSelected);
}

void PropPageStopMasses::selectOnly(int listId) {
  control(listId == kActive ? kInactive : kActive).selection = -1;
  updateButtons();
}

void PropPageStopMasses::moveSelected(int fromId) {
  // The default of -1 stands for no selection, which ends the move before a list is touched.
  const auto element = static_cast<int>(selectedData(fromId, -1));
  if (element < 0) return;
  std::vector<std::wstring>& from = fromId == kActive ? active_ : inactive_;
  std::vector<std::wstring>& to = fromId == kActive ? inactive_ : active_;
  // Copied before the erase, which removes the element and shifts the later ones down by one.
  to.push_back(from[static_cast<std::size_t>(element)]);
  from.erase(from.begin() + element);
  refill();
  // The moved entry is now the last of its list: moved into a list of three, it has index 3. Its
  // row in the sorted box may be another one, so it is looked up by its data.
  selectByData(fromId == kActive ? kInactive : kActive, static_cast<int>(to.size()) - 1);
  // refill set the buttons before the new selection existed, so they are set once more.
  updateButtons();
}

// The entries keep their order behind those already present. The two arguments must be different
// vectors, as from is emptied afterwards.
void PropPageStopMasses::moveAll(std::vector<std::wstring>& from, std::vector<std::wstring>& to) {
  to.insert(to.end(), from.begin(), from.end());
  from.clear();
  refill();
}

void PropPageStopMasses::add() {
  TextEntryDialog entry(wizardString(136), wizardString(135), std::wstring());
  if (context_.ui.runModal(entry) != plat::ui::kResultOk) return;
  const std::wstring mass = formatMass(entry.answer());
  // Text without a usable mass adds nothing and leaves both lists as they were.
  if (mass.empty()) return;
  active_.push_back(mass);
  refill();
  selectByData(kActive, static_cast<int>(active_.size()) - 1);
  updateButtons();
}

void PropPageStopMasses::removeSelected() {
  // Both indices are read before anything is erased, since refill rebuilds the boxes. Each belongs
  // to its own vector, so the first erase can't shift the second index.
  const auto active = static_cast<int>(selectedData(kActive, -1));
  const auto inactive = static_cast<int>(selectedData(kInactive, -1));
  if (active >= 0) active_.erase(active_.begin() + active);
  if (inactive >= 0) inactive_.erase(inactive_.begin() + inactive);
  refill();
}

void PropPageStopMasses::store() {
  preferences_.activeStopMasses = active_;
  preferences_.inactiveStopMasses = inactive_;
}

}  // namespace wizard
