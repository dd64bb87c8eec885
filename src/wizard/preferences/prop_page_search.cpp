/*
 * Copies the search settings of the current data type into the controls each time the page is
 * shown, and reads them back when it is left. The page keeps no copy of its own: both directions
 * ask preferences_ for the current processing record anew, so a data type changed elsewhere counts
 * from the next activation. Without a current record both do nothing. The list entries come from
 * onInit, which has to run before a selection can be made.
 */
#include "preferences/prop_page_search.h"

#include "app/leading_number.h"
#include "preferences/number_text.h"
#include "preferences/wizard_preferences.h"

namespace wizard {

PropPageSearch::PropPageSearch(const WizardContext& context, WizardPreferences& preferences)
    : WizardToolTipPropPage(kTemplateId, L"Search Parameters"), context_(context), preferences_(preferences) {}

void PropPageSearch::onInit() {
  for (const wchar_t* unit : {L"Da", L"mmu", L"%", L"ppm"}) addItem(kToleranceUnit, unit, 0);
  // The order matters to selectByPrefix, which takes the first match: 1 stands before 10 and 5
  // before 50, so a stored "5" selects 5 and not 50.
  for (const wchar_t* count : {L"AUTO", L"1", L"5", L"10", L"20", L"30", L"40", L"50"}) addItem(kReportCount, count, 0);
}

void PropPageSearch::onSetActive() {
  const ProcessingPreferences* processing = preferences_.currentProcessing();
  if (processing == nullptr) return;
  // Any stored value other than 1 shows as concise, and leaving the page then stores it as 2.
  checkRadio(kFullSummary, kConciseSummary, processing->summary == 1 ? kFullSummary : kConciseSummary);
  selectByPrefix(kReportCount, processing->reportCount);
  selectByPrefix(kToleranceUnit, processing->peptideToleranceUnit);
  // onKillActive reads the number back from this text, so the preference keeps only the digits
  // shown here.
  setText(kTolerance, fixedText(processing->peptideTolerance, 2));
  setText(kUpperProteinMass, fixedText(processing->upperProteinMass, 0, 2));
}

int PropPageSearch::onKillActive() {
  ProcessingPreferences* processing = preferences_.currentProcessing();
  if (processing == nullptr) return 0;
  processing->peptideTolerance = leadingDouble(text(kTolerance));
  processing->peptideToleranceUnit = selectedText(kToleranceUnit);
  processing->upperProteinMass = leadingDouble(text(kUpperProteinMass));
  processing->reportCount = selectedText(kReportCount);
  processing->summary = isChecked(kFullSummary) ? 1 : 2;
  return 0;
}

void PropPageSearch::onNotify(int id, plat::ui::Notification what, int /*delta*/) {
  if (what != plat::ui::Notification::Clicked) return;
  if (id == kFullSummary || id == kConciseSummary) checkRadio(kFullSummary, kConciseSummary, id);
}

void PropPageSearch::selectByPrefix(int id, const std::wstring& prefix) {
  const int found = findItemText(id, prefix, false);
  plat::ui::ControlState& list = control(id);
  // An unknown text falls back to entry 0, or to -1 in an empty list. Leaving the page stores the
  // selected entry, so the fallback then replaces the unknown text.
  list.selection = found >= 0 ? found : (list.items.empty() ? -1 : 0);
}

void PropPageSearch::addToolTips() {
  setTooltip(kTolerance,
             L"Estimated error limits on the mass accuracy to be used in the Parvex search.\nShould be set high "
             L"initially, then refined by inspection of successful search results.\nDefault: 0.1");
  setTooltip(kToleranceUnit, L"Units for the estimated mass error. Default: Da (Daltons)");
  setTooltip(kUpperProteinMass,
             L"It is not usually necessary to specify an upper limit\non the protein mass in a Parvex search. Default: "
             L"0, which means no limit.\nNote that units are kDa (kiloDaltons)");
  const wchar_t* summary =
      L"Choose a format for the initial Parvex report.\nYou can also swap formats later, using links within the "
      L"reports.\nDefault: Concise";
  setTooltip(kFullSummary, summary);
  setTooltip(kConciseSummary, summary);
  setTooltip(kReportCount,
             L"Specify the maximum number of hits that should be displayed.\nDefault: AUTO, which means that all hits "
             L"with significant scores will be listed");
}

}  // namespace wizard
