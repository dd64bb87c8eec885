/*
 * Holds the defaults, storage and comparison of one data-source type's processing settings.
 * Defaults come partly from the engine's COM objects and partly from constants; loading then
 * replaces whatever the profile has stored. Saving and loading build the same subkeys and entry
 * names from the type name, so the two must change together. The type number itself is neither
 * saved nor loaded.
 */
#include "preferences/processing_preferences.h"

#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "raxoapi_idl.h"
#include "app/wizard_text.h"

namespace wizard {

namespace {

// For example, group "DataFile" and a type named "X" give "Preferences\DataFile\X", which keeps
// the settings of different types apart.
std::wstring subkey(const wchar_t* group, const std::wstring& typeName) {
  return std::wstring(L"Preferences\\") + group + L"\\" + typeName;
}

}  // namespace

void ProcessingPreferences::setDefaults() {
  uncentroidHalfWidth = 0.2;
  uncentroidPointsPerDa = 20;
  regridPointsPerDa = 20;
  aggregation = 0;
  // The engine supplies the peak-picking group as a whole or not at all; on failure the entire
  // group is set from constants, so the two sources never mix.
  if (!readEngineDefaults()) setFallbackPeakPicking();
  peptideTolerance = 0.1;
  peptideToleranceUnit = L"Da";
  upperProteinMass = 0.0;
  summary = 2;
  reportCount = L"AUTO";
}

// Sets the peak-picking group only; the tolerance, summary and transformation values are left
// alone.
void ProcessingPreferences::setFallbackPeakPicking() {
  maxPeakCount = 500;
  minPeakMz = 100.0;
  maxCharge = 1;
  baselineCorrect = 0;
  peakWidthMin = 0.01;
  peakWidthExpected = 0.1;
  peakWidthMax = 1.0;
  correlationThreshold = 0.7;
  signalNoiseThreshold = 5.0;
  rejectOutliers = 0;
}

// Walks from the engine object through its processing options to the MS and peak-selection
// options. Values are collected in locals and copied to the members only after every getter has
// succeeded, so a false return leaves the object unchanged. COM has to be initialised on the
// calling thread, otherwise creation fails and the result is false.
bool ProcessingPreferences::readEngineDefaults() {
  com::ComPtr<IStrovel> strovel;
  if (FAILED(CoCreateInstance(CLSID_Strovel, nullptr, CLSCTX_ALL, com::InterfaceId<IStrovel>::value(),
                              strovel.putVoid())) ||
      !strovel) {
    return false;
  }
  com::ComPtr<IProcessingOptions> options;
  if (FAILED(strovel->get_ProcessingOptions(options.put())) || !options) return false;
  com::ComPtr<IMSProcessingOptions> ms;
  com::ComPtr<IPeakSelectionOptions> selection;
  if (FAILED(options->get_MS(ms.put())) || FAILED(options->get_PeakSelection(selection.put()))) return false;
  // This counts as success, so setDefaults does not apply the fallback constants and the
  // peak-picking members keep what they held before.
  if (!selection) return true;  // no peak-selection object: the values stay as they are
  LONG iterations = 0;
  SHORT charge = 0;
  double minWidth = 0, expectedWidth = 0, maxWidth = 0, threshold = 0;
  VARIANT_BOOL reject = VARIANT_FALSE;
  // The getters run left to right and stop at the first failure. The test of ms has to stay ahead
  // of its use, because a getter can succeed and still deliver a null pointer; selection was
  // already tested above.
  if (FAILED(selection->get_MaxIterations(&iterations)) || !ms || FAILED(ms->get_MaxPeakCharge(&charge)) ||
      FAILED(selection->get_MinPeakWidth(&minWidth)) || FAILED(selection->get_ExpectedPeakWidth(&expectedWidth)) ||
      FAILED(selection->get_MaxPeakWidth(&maxWidth)) || FAILED(selection->get_FilteringThreshold(&threshold)) ||
      FAILED(selection->get_RejectWidthOutliers(&reject))) {
    return false;
  }
  maxPeakCount = iterations;
  // The engine is not asked for this value or for the signal-to-noise threshold; both equal the
  // fallback constants.
  minPeakMz = 100.0;
  maxCharge = charge;
  // Baseline correction is on when the engine's defaults are used, but off in the fallback set.
  baselineCorrect = 1;
  peakWidthMin = minWidth;
  peakWidthExpected = expectedWidth;
  peakWidthMax = maxWidth;
  correlationThreshold = threshold;
  signalNoiseThreshold = 5.0;
  // VARIANT_TRUE is -1, so the COM boolean is converted to the 1 or 0 used by the flag members.
  rejectOutliers = reject == VARIANT_TRUE ? 1 : 0;
  return true;
}

// Doubles are written with three decimals, so a finer value such as 0.0125 is stored rounded.
void ProcessingPreferences::save(const PreferenceValues& values, const std::wstring& typeName) const {
  const std::wstring dataFile = subkey(L"DataFile", typeName);
  values.writeInt(dataFile, L"UncenDataPoints", uncentroidPointsPerDa);
  values.writeInt(dataFile, L"RegridDataPoints", regridPointsPerDa);
  values.writeDouble(dataFile, L"UncenHalfWidth", uncentroidHalfWidth);
  values.writeText(dataFile, L"Aggregation", aggregation != 0 ? L"Sum" : L"None");
  const std::wstring picking = subkey(L"Peakpicking", typeName);
  values.writeInt(picking, L"MaxPeakCount", maxPeakCount);
  values.writeDouble(picking, L"MinPeakMZ", minPeakMz);
  values.writeInt(picking, L"MaxCharge", maxCharge);
  values.writeFlag(picking, L"BaselineCorrect", baselineCorrect);
  values.writeDouble(picking, L"PeakWidthMin", peakWidthMin);
  // This spelling and those of "PeakWithMax" and "PeakSginalNoise" are the stored entry names.
  // Correcting them here or in load alone would make the saved values unreachable, and correcting
  // both would orphan values already in a profile.
  values.writeDouble(picking, L"PeakWithExpect", peakWidthExpected);
  values.writeDouble(picking, L"PeakWithMax", peakWidthMax);
  values.writeDouble(picking, L"PeakCorThres", correlationThreshold);
  values.writeDouble(picking, L"PeakSginalNoise", signalNoiseThreshold);
  values.writeFlag(picking, L"RejectOutliers", rejectOutliers);
  const std::wstring search = subkey(L"SearchParameter", typeName);
  values.writeDouble(search, L"PeptideTolerance", peptideTolerance);
  values.writeText(search, L"PeptideTolUnit", peptideToleranceUnit);
  values.writeDouble(search, L"UpperPeptideMass", upperProteinMass);
  // Any summary value other than 2 is stored as "Full".
  values.writeText(search, L"Summary", summary == 2 ? L"Concise" : L"Full");
  values.writeText(search, L"ReportCount", reportCount);
}

// Entries absent from the profile leave their members as they are, so call setDefaults first when
// a complete default set is wanted. Ranges are not checked here.
void ProcessingPreferences::load(const PreferenceValues& values, const std::wstring& typeName) {
  const std::wstring dataFile = subkey(L"DataFile", typeName);
  values.readInt(dataFile, L"UncenDataPoints", uncentroidPointsPerDa);
  values.readInt(dataFile, L"RegridDataPoints", regridPointsPerDa);
  values.readDouble(dataFile, L"UncenHalfWidth", uncentroidHalfWidth);
  // The current choice is turned into its stored word first, so an absent entry converts back to
  // the same choice.
  std::wstring aggregationText = aggregation != 0 ? L"Sum" : L"None";
  values.readText(dataFile, L"Aggregation", aggregationText);
  // Case does not matter, and any word other than "sum" selects the first scan only.
  aggregation = asciiLower(aggregationText) == L"sum" ? 1 : 0;
  const std::wstring picking = subkey(L"Peakpicking", typeName);
  values.readInt(picking, L"MaxPeakCount", maxPeakCount);
  values.readDouble(picking, L"MinPeakMZ", minPeakMz);
  values.readInt(picking, L"MaxCharge", maxCharge);
  values.readFlag(picking, L"BaselineCorrect", baselineCorrect);
  values.readDouble(picking, L"PeakWidthMin", peakWidthMin);
  values.readDouble(picking, L"PeakWithExpect", peakWidthExpected);
  values.readDouble(picking, L"PeakWithMax", peakWidthMax);
  values.readDouble(picking, L"PeakCorThres", correlationThreshold);
  values.readDouble(picking, L"PeakSginalNoise", signalNoiseThreshold);
  values.readFlag(picking, L"RejectOutliers", rejectOutliers);
  const std::wstring search = subkey(L"SearchParameter", typeName);
  values.readDouble(search, L"PeptideTolerance", peptideTolerance);
  values.readText(search, L"PeptideTolUnit", peptideToleranceUnit);
  values.readDouble(search, L"UpperPeptideMass", upperProteinMass);
  std::wstring summaryText = summary == 2 ? L"Concise" : L"Full";
  values.readText(search, L"Summary", summaryText);
  // The unknown case goes the other way from save: only "full" gives 1, and any other word gives
  // the concise summary.
  summary = asciiLower(summaryText) == L"full" ? 1 : 2;
  values.readText(search, L"ReportCount", reportCount);
}

// Doubles are compared exactly, so a value of 0.0125 differs from its own saved and reloaded copy.
// A new setting has to be added here as well as to save and load, or changes to it go unnoticed by
// this comparison.
bool operator==(const ProcessingPreferences& a, const ProcessingPreferences& b) {
  return a.dataSourceType == b.dataSourceType && a.uncentroidPointsPerDa == b.uncentroidPointsPerDa &&
         a.uncentroidHalfWidth == b.uncentroidHalfWidth && a.regridPointsPerDa == b.regridPointsPerDa &&
         a.aggregation == b.aggregation && a.maxPeakCount == b.maxPeakCount && a.minPeakMz == b.minPeakMz &&
         a.maxCharge == b.maxCharge && a.baselineCorrect == b.baselineCorrect && a.peakWidthMin == b.peakWidthMin &&
         a.peakWidthExpected == b.peakWidthExpected && a.peakWidthMax == b.peakWidthMax &&
         a.correlationThreshold == b.correlationThreshold && a.signalNoiseThreshold == b.signalNoiseThreshold &&
         a.rejectOutliers == b.rejectOutliers && a.peptideTolerance == b.peptideTolerance &&
         a.peptideToleranceUnit == b.peptideToleranceUnit && a.upperProteinMass == b.upperProteinMass &&
         a.summary == b.summary && a.reportCount == b.reportCount;
}

}  // namespace wizard
