/*
 * Shows the transformation settings of the current data type and writes them back when the page is
 * left or confirmed. Initialisation fetches the processing object, activation fills the controls
 * from it, and validation passes the typed numbers to the engine before storing them. Without a
 * processing object only the text-file choice is shown and stored.
 */
#include "preferences/prop_page_data_file.h"

#include "app/leading_number.h"
#include "preferences/number_text.h"
#include "preferences/wizard_preferences.h"

namespace wizard {

PropPageDataFile::PropPageDataFile(const WizardContext& context, WizardPreferences& preferences)
    : WizardToolTipPropPage(kTemplateId, L"Data Transformation"), context_(context), preferences_(preferences) {}

void PropPageDataFile::onInit() {
  setSorted(kAggregation, true);
  // The last argument is the stored aggregation value. The list is selected and read by this
  // number, so its sorted display order has no effect on what is saved.
  addItem(kAggregation, L"Use first scan only", 0);
  addItem(kAggregation, L"Sum all scans together", 1);
  // The pointer is fetched once and kept, so the object must stay alive as long as the page uses
  // it; null is allowed.
  processing_ = preferences_.currentProcessing();
}

// Refills the controls on every activation, so they show the stored values, with the half width
// rounded to three decimals.
void PropPageDataFile::onSetActive() {
  if (processing_ != nullptr) {
    setText(kUncentroidPoints, std::to_wstring(processing_->uncentroidPointsPerDa));
    setText(kHalfWidth, fixedText(processing_->uncentroidHalfWidth, 3));
    setText(kRegridPoints, std::to_wstring(processing_->regridPointsPerDa));
    selectByData(kAggregation, processing_->aggregation);
  }
  setChecked(kTreatAsPeakLists, preferences_.treatAsCentroided != 0);
  setChecked(kTreatAsProfile, preferences_.treatAsCentroided == 0);
}

void PropPageDataFile::onNotify(int id, plat::ui::Notification what, int /*delta*/) {
  if (what != plat::ui::Notification::Clicked) return;
  // The two buttons form one group, so checking one clears the other.
  if (id == kTreatAsPeakLists || id == kTreatAsProfile) checkRadio(kTreatAsPeakLists, kTreatAsProfile, id);
}

// A nonzero result names the control to return to, and 0 lets the page close or change.
int PropPageDataFile::validateAndStore() {
  int failed = 0;
  if (processing_ != nullptr) {
    // Set before the engine check object is built, so an exception from its construction also
    // reports a field and not 0.
    failed = kUncentroidPoints;
    try {
      EngineOptionsCheck engine;
      judge(engine, failed);
      store();
      // Reached only when judging and storing have both finished without an exception; otherwise
      // the control recorded last is returned.
      failed = 0;
    } catch (const _com_error& error) {
      context_.ui.message(EngineOptionsCheck::describe(error), kWizardCaption, plat::ui::MessageIcon::Error,
                          plat::ui::MessageButtons::Ok);
    }
  }
  preferences_.treatAsCentroided = isChecked(kTreatAsPeakLists) ? 1 : 0;
  return failed;
}

// The caller's variable is set to each control before its value is tried, so it still names the
// right one when a check throws. If the half width is refused, it holds 1036 and the regridding
// value is not tried.
void PropPageDataFile::judge(EngineOptionsCheck& engine, int& failed) {
  failed = kUncentroidPoints;
  engine.checkMs(engine.ms().put_UncentroidingPointsPerDa(leadingInt(text(kUncentroidPoints))));
  failed = kHalfWidth;
  engine.checkMs(engine.ms().put_UncentroidingHalfWidth(leadingDouble(text(kHalfWidth))));
  failed = kRegridPoints;
  engine.checkMs(engine.ms().put_RegriddingPointsPerDa(leadingInt(text(kRegridPoints))));
}

// Must run after judge, since it does no checking itself. It parses the texts with the same
// functions, so the numbers stored are the ones the engine was given.
void PropPageDataFile::store() {
  processing_->regridPointsPerDa = leadingInt(text(kRegridPoints));
  processing_->uncentroidPointsPerDa = leadingInt(text(kUncentroidPoints));
  processing_->uncentroidHalfWidth = leadingDouble(text(kHalfWidth));
  // The current aggregation is passed as the fallback for the list's selection.
  processing_->aggregation = static_cast<int32_t>(selectedData(kAggregation, processing_->aggregation));
}

// The defaults quoted in these texts (20, 0.2 and 20) repeat those set in ProcessingPreferences,
// so a change there has to be made here too.
void PropPageDataFile::addToolTips() {
  setTooltip(kUncentroidPoints,
             L"If input is a peak list, transform to profile data\non a mass scale with this number of points per "
             L"Dalton.\nHigher values increase processing time. Default: 20");
  setTooltip(kHalfWidth,
             L"If input is a peak list, transform each peak to a Gaussian profile\nwith this full width at half "
             L"maximum height. Default: 0.2");
  setTooltip(kRegridPoints,
             L"If input is compressed profile data, (with missing values), transform\nto true profile data on a mass "
             L"scale with this number of points per Dalton.\nHigher values increase processing time. Default: 20");
  setTooltip(kAggregation,
             L"When input file contains multiple scans, choose between\nprocessing first scan only or processing the "
             L"sum of all scans");
  setTooltip(kTreatAsPeakLists, L"Text files are peak lists in a format\nsupported by Parvex");
  setTooltip(kTreatAsProfile, L"Text files are XY profile data, to be processed\ninto peak lists by Parvex Strovel");
}

}  // namespace wizard
