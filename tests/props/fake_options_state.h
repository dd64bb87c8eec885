#pragma once
// FakeOptionsState: the values behind a fake processing-options object and the record of every
// call the pages make into it. The fake objects (FakeProcessingOptions and its four
// sub-objects) share one state, so a value set through a sub-object is a value of the options
// object, as with the engine's own objects. The same fake serves the wizard's scripted fake
// engine, which sets the hooks below from its script.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/com/variant_holder.h"
#include "raxoapi_idl.h"

namespace com {
class ServerModule;
}

namespace propstest {

// A range that replaces the engine's limits of a property, with the error description of a
// value outside it, "%1" and "%2" standing for the bounds.
struct FakeRange {
  double lower = 0;
  double upper = 0;
  std::wstring text;
};

// The options that MS and MS/MS scans share.
struct FakeLevel {
  double halfWidth = 0.1;
  LONG uncentroidingPoints = 10;
  LONG regriddingPoints = 20;
  raxoAggregationMethod_e aggregation = raxoAggregationMethodNone;
  LONG minPeakCount = 1;
  SHORT maxPeakCharge = 2;
};

struct FakeOptionsState {
  FakeLevel ms;
  FakeLevel msms;
  // MS/MS: the charge sources in priority order and the default precursor charges.
  std::vector<LONG> chargeSources{raxoChargeSourceFile, raxoChargeSourceSurveyScan};
  std::set<SHORT> defaultCharges{2, 3};
  double precursorMzTolerance = 1.5;
  bool ignoreSingly = false;
  bool redetermineMz = true;
  bool usePrecursorAsMaxCharge = false;
  // Peak selection.
  double threshold = 0.7;
  double minSnRatio = 2;
  double minPeakMz = 50;
  double maxPeakMz = 5000;
  double minPeakWidth = 0.01;
  double expectedPeakWidth = 0.1;
  double maxPeakWidth = 1;
  LONG maxIterations = 100;
  bool rejectWidthOutliers = true;
  bool baselineCorrection = false;
  // Time domain.
  double minPrecursorMass = 100;
  double maxPrecursorMass = 10000;
  double groupingTolerance = 0.5;
  LONG maxIntermediateScans = 5;
  LONG minScansInGroup = 2;

  // Every setter then fails with E_ACCESSDENIED, as on a read-only options object.
  bool readOnly = false;
  // ISupportErrorInfo of the sub-objects answers S_OK for their interfaces; false: S_FALSE.
  bool errorInfo = true;
  // When set, get_PrecursorChargeSources answers with what this fills in (a value the engine
  // itself never gives, to see how a page takes it).
  std::function<void(VARIANT*)> chargeSourcesReply;

  // Every call into any of the objects.
  int calls = 0;
  // The setters called, by name, in order (also those that refused their value).
  std::vector<std::string> writes;
  // The last value handed to put_PrecursorChargeSources, as it was sent.
  com::VariantHolder sentChargeSources;

  // Run first on every getter, setter and part request, with the method's name as the interface
  // names it ("get_MS", "put_MaxIterations", "SetPeakWidthRange") and its numeric arguments as
  // text (%.10g, split by blanks); a failure it returns is the call's result and the call does
  // nothing else. Empty: every call goes on.
  std::function<HRESULT(const std::string& method, const std::string& arguments)> onCall;
  // By property name ("PeakWidth" and "FilteringPeakMZ" for the range setters): the range that
  // replaces the engine's limits, refused with 0x8004041B and the range's own text.
  std::map<std::string, FakeRange> ranges;
  // By HRESULT of a refusal (0x80040419 minimum above maximum, 0x80040811 expected width outside
  // the widths, E_INVALIDARG negative count): the error description in place of the engine's.
  std::map<HRESULT, std::wstring> refusalTexts;
  // By property name: what a flag's getter answers until the flag is set (a value other than
  // VARIANT_TRUE and VARIANT_FALSE, to see how a caller takes it).
  std::map<std::string, VARIANT_BOOL> flagReplies;
  // The server module the objects hold while they live; null: none.
  com::ServerModule* module = nullptr;
};

}  // namespace propstest
