/*
 * Shows the peak detection limits of the current processing preferences and writes them back only
 * after the engine has accepted every number. Leaving the page and OK both go through
 * validateAndStore, which lets judge try the values on a temporary engine object and then calls
 * store. A refusal arrives as a _com_error, and the control id noted just before the failing call
 * tells which field to return to. Both steps parse the control texts with the same functions, so
 * nothing is carried between them.
 */
#include "preferences/prop_page_peak_picking.h"

#include <algorithm>

#include "app/leading_number.h"
#include "preferences/number_text.h"
#include "preferences/wizard_preferences.h"

namespace wizard {

namespace {

// The charge as the engine's 16-bit setter takes it: a number beyond that range stays beyond
// the engine's limits instead of wrapping round into them.
SHORT chargeValue(int32_t value) {
  // For example, 65538 becomes 32767 and -40000 becomes -32768. A bare cast would turn 65538 into
  // 2, which could pass as a plausible charge.
  return static_cast<SHORT>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

PropPagePeakPicking::PropPagePeakPicking(const WizardContext& context, WizardPreferences& preferences)
    : WizardToolTipPropPage(kTemplateId, L"Peak Picking"), context_(context), preferences_(preferences) {}

void PropPagePeakPicking::onSetActive() {
  const ProcessingPreferences* processing = preferences_.currentProcessing();
  // Without current processing preferences the controls are left as they are, and validateAndStore
  // then lets the page go without storing.
  if (processing == nullptr) return;
  setText(kMaxPeakCount, std::to_wstring(processing->maxPeakCount));
  setText(kMinPeakMz, fixedText(processing->minPeakMz, 3));
  setText(kMaxCharge, std::to_wstring(processing->maxCharge));
  // Any non-zero value shows as checked; store writes back just 0 or 1.
  setChecked(kBaseline, processing->baselineCorrect != 0);
  setText(kWidthMin, fixedText(processing->peakWidthMin, 3));
  setText(kWidthExpected, fixedText(processing->peakWidthExpected, 3));
  setText(kWidthMax, fixedText(processing->peakWidthMax, 3));
  setText(kCorrelation, fixedText(processing->correlationThreshold, 3));
  setText(kSignalNoise, fixedText(processing->signalNoiseThreshold, 3));
  setChecked(kRejectOutliers, processing->rejectOutliers != 0);
}

int PropPagePeakPicking::validateAndStore() {
  ProcessingPreferences* processing = preferences_.currentProcessing();
  if (processing == nullptr) return 0;
  // Preset so that an error raised while the engine object is being created, before judge has
  // named a field, still returns a valid control.
  int failed = kMaxPeakCount;
  try {
    // Created inside the try block so that its own failure is reported the same way as a refused
    // value.
    EngineOptionsCheck engine;
    judge(engine, failed);
  } catch (const _com_error& error) {
    context_.ui.message(EngineOptionsCheck::describe(error), kWizardCaption, plat::ui::MessageIcon::Error,
                        plat::ui::MessageButtons::Ok);
    // Returning the control id instead of 0 keeps the page open, with the preferences unchanged.
    return failed;
  }
  // Reached only when no check threw, so the values are stored together or not at all.
  store(*processing);
  return 0;
}

void PropPagePeakPicking::judge(EngineOptionsCheck& engine, int& failed) {
  IPeakSelectionOptions& selection = engine.peakSelection();
  // The field is noted before its check and through a reference, so the caller can still read it
  // after the exception. Keep each assignment ahead of its call, or the user is sent to the wrong
  // field. The first refusal ends the sequence, so the order here decides which of several bad
  // values is reported.
  failed = kMaxPeakCount;
  engine.checkPeakSelection(selection.put_MaxIterations(leadingInt(text(kMaxPeakCount))));
  failed = kMinPeakMz;
  // Only the lower end comes from the user; the upper end is the fixed limit, because the engine
  // takes the range as a pair.
  engine.checkPeakSelection(selection.SetFilteringPeakMZRange(leadingDouble(text(kMinPeakMz)), kMaxPeakMz));
  failed = kMaxCharge;
  engine.checkMs(engine.ms().put_MaxPeakCharge(chargeValue(leadingInt(text(kMaxCharge)))));
  // The three widths are judged in one call, so a refusal of any of them leads to the minimum
  // field.
  failed = kWidthMin;
  engine.checkPeakSelection(selection.SetPeakWidthRange(
      leadingDouble(text(kWidthMin)), leadingDouble(text(kWidthExpected)), leadingDouble(text(kWidthMax))));
  failed = kCorrelation;
  engine.checkPeakSelection(selection.put_FilteringThreshold(leadingDouble(text(kCorrelation))));
  failed = kSignalNoise;
  engine.checkPeakSelection(selection.put_FilteringMinSNRatio(leadingDouble(text(kSignalNoise))));
}

void PropPagePeakPicking::store(ProcessingPreferences& processing) const {
  processing.maxPeakCount = leadingInt(text(kMaxPeakCount));
  processing.maxCharge = leadingInt(text(kMaxCharge));
  processing.minPeakMz = leadingDouble(text(kMinPeakMz));
  processing.peakWidthMin = leadingDouble(text(kWidthMin));
  processing.peakWidthExpected = leadingDouble(text(kWidthExpected));
  processing.peakWidthMax = leadingDouble(text(kWidthMax));
  processing.correlationThreshold = leadingDouble(text(kCorrelation));
  processing.signalNoiseThreshold = leadingDouble(text(kSignalNoise));
  // The check boxes are not judged by the engine, yet they are stored here with the numbers, so a
  // refused number holds them back too.
  processing.baselineCorrect = isChecked(kBaseline) ? 1 : 0;
  processing.rejectOutliers = isChecked(kRejectOutliers) ? 1 : 0;
}

void PropPagePeakPicking::addToolTips() {
  setTooltip(kMaxPeakCount,
             L"An upper threshold for the largest number of peaks you expect to get in practice.\nHigher values "
             L"increase processing time. Default: 500");
  setTooltip(kMinPeakMz, L"A lower threshold for the smallest mass value of interest. Default: 50");
  setTooltip(kMaxCharge,
             L"An upper threshold for the maximum charge state you expect for peptides.\nTypically 1 for MALDI and 2 "
             L"or 3 for electrospray.\nHigher values increase processing time. Default: 1");
  setTooltip(kBaseline,
             L"Should be checked if the spectrum baseline is sometimes elevated above zero,\ne.g. MALDI-TOF. Default: "
             L"checked");
  setTooltip(kWidthMin,
             L"A lower threshold that should be well below the smallest peak width (fwhm)\nyou expect to get in "
             L"practice. Default: 0.01");
  setTooltip(kWidthExpected, L"Starting estimate for the peak expected width (fwhm). Default: 0.1");
  setTooltip(kWidthMax,
             L"An upper threshold that should be well above the largest peak width (fwhm)\nyou expect to get in "
             L"practice. Default: 1.0");
  setTooltip(kCorrelation,
             L"A lower threshold on the similarity of the peak profile to the shape\nof the ideal isotopic "
             L"distribution.\n1.0 is a perfect match and 0.0 is no match. Default: 0.7");
  setTooltip(kSignalNoise,
             L"A lower threshold on the ratio between the signal represented by a peak\nand that represented by "
             L"random fluctuations in baseline noise. Default: 5.0");
  setTooltip(kRejectOutliers,
             L"If checked, the distribution of peak widths as a function of m/z\nwill be estimated, and those peaks "
             L"that are significantly outside\nthis range will be rejected. Default: not checked");
}

}  // namespace wizard
