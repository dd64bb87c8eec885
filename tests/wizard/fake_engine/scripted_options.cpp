/*
 * Builds processing options objects from a script. stateOf turns the script's options and ranges
 * into the state the options fake works on and hooks the script into its calls;
 * makeScriptedOptions and createProcessingOptions both wrap such a state in an object. The first
 * follows a script its caller already holds, the second loads the current one on each creation.
 */
#include "scripted_options.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "fake_object.h"
#include "fake_processing_options.h"  // the options fake of the property pages' tests

namespace fake_engine {

namespace {

using propstest::FakeOptionsState;

// The script's option values, by property name, into the state.
void setOption(FakeOptionsState& state, const std::string& name, double value) {
  using Setter = std::function<void(FakeOptionsState&, double)>;
  // Built once, at the first call, and shared by later ones. Whole-number properties cut the
  // script's double toward zero, so 20.9 becomes 20.
  static const std::map<std::string, Setter> setters = {
      {"UncentroidingHalfWidth", [](FakeOptionsState& s, double v) { s.ms.halfWidth = v; }},
      {"UncentroidingPointsPerDa",
       [](FakeOptionsState& s, double v) { s.ms.uncentroidingPoints = static_cast<LONG>(v); }},
      {"RegriddingPointsPerDa", [](FakeOptionsState& s, double v) { s.ms.regriddingPoints = static_cast<LONG>(v); }},
      {"AggregationMethod",
       [](FakeOptionsState& s, double v) { s.ms.aggregation = static_cast<raxoAggregationMethod_e>(v); }},
      {"MinPeakCount", [](FakeOptionsState& s, double v) { s.ms.minPeakCount = static_cast<LONG>(v); }},
      {"MaxPeakCharge", [](FakeOptionsState& s, double v) { s.ms.maxPeakCharge = static_cast<SHORT>(v); }},
      {"FilteringThreshold", [](FakeOptionsState& s, double v) { s.threshold = v; }},
      {"FilteringMinSNRatio", [](FakeOptionsState& s, double v) { s.minSnRatio = v; }},
      {"MaxIterations", [](FakeOptionsState& s, double v) { s.maxIterations = static_cast<LONG>(v); }},
      {"MinPeakWidth", [](FakeOptionsState& s, double v) { s.minPeakWidth = v; }},
      {"ExpectedPeakWidth", [](FakeOptionsState& s, double v) { s.expectedPeakWidth = v; }},
      {"MaxPeakWidth", [](FakeOptionsState& s, double v) { s.maxPeakWidth = v; }},
      {"MinFilteringPeakMZ", [](FakeOptionsState& s, double v) { s.minPeakMz = v; }},
      {"MaxFilteringPeakMZ", [](FakeOptionsState& s, double v) { s.maxPeakMz = v; }},
      // A flag's value is answered as the script gives it, also when it is neither -1 nor 0.
      {"RejectWidthOutliers",
       [](FakeOptionsState& s, double v) { s.flagReplies["RejectWidthOutliers"] = static_cast<VARIANT_BOOL>(v); }},
      {"BaselineCorrection",
       [](FakeOptionsState& s, double v) { s.flagReplies["BaselineCorrection"] = static_cast<VARIANT_BOOL>(v); }},
  };
  // A name without a setter is passed over and leaves the state as it was.
  const auto setter = setters.find(name);
  if (setter != setters.end()) setter->second(state, value);
}

std::shared_ptr<FakeOptionsState> stateOf(const FakeScript& script) {
  auto state = std::make_shared<FakeOptionsState>();
  // MinPeakCount has a setter but no default in FakeScript, so the state's own value stands unless
  // the script names it.
  for (const auto& [name, value] : script.options) setOption(*state, name, value);
  for (const auto& [name, range] : script.ranges) state->ranges[name] = {range.lower, range.upper, range.text};
  // The casts are needed because these codes exceed the largest positive HRESULT.
  state->refusalTexts = {
      {static_cast<HRESULT>(0x80040419u), L"The minimum is above the maximum."},
      {static_cast<HRESULT>(0x80040811u), L"The expected width is outside the width range."},
      {E_INVALIDARG, L"The iteration count is negative."},
  };
  // Captures a copy of the script: the state can outlive the caller's object, and rewriting the
  // script file does not change options already made.
  state->onCall = [script](const std::string& method, const std::string& arguments) {
    return script.call(method, arguments);
  };
  state->module = &fakeEngineModule();
  return state;
}

}  // namespace

com::ComPtr<IProcessingOptions> makeScriptedOptions(const FakeScript& script) {
  return propstest::FakeProcessingOptions::make(stateOf(script));
}

HRESULT createProcessingOptions(IUnknown* outer, REFIID iid, void** object) {
  // Cleared first so that a refusal leaves the caller a null pointer.
  if (object != nullptr) *object = nullptr;
  const FakeScript script = FakeScript::load();
  // Comes before the aggregation check, so a creation refused for its outer object still shows in
  // the call log.
  const HRESULT failure = script.call("create_ProcessingOptions");
  if (FAILED(failure)) return failure;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  return propstest::FakeProcessingOptions::makeFor(stateOf(script), iid, object);
}

}  // namespace fake_engine
