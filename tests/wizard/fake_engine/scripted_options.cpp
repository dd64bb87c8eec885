#include "fake_processing_options.h"

#include "platform/com/error_info.h"

namespace fake_engine {

namespace {

constexpr HRESULT kOutOfRange = static_cast<HRESULT>(0x8004041Bu);
constexpr HRESULT kMinimumAboveMaximum = static_cast<HRESULT>(0x80040419u);
constexpr HRESULT kExpectedOutsideRange = static_cast<HRESULT>(0x80040811u);

HRESULT fail(HRESULT code, REFIID iid, const std::wstring& text) {
  com::recordErrorInfo(iid, L"FakeEngine.ProcessingOptions", text);
  return code;
}

std::wstring withBounds(std::wstring text, double lower, double upper) {
  const std::pair<const wchar_t*, double> marks[] = {{L"%1", lower}, {L"%2", upper}};
  for (const auto& [mark, value] : marks) {
    const std::size_t at = text.find(mark);
    const std::string number = numberText(value);
    if (at != std::wstring::npos) text.replace(at, 2, std::wstring(number.begin(), number.end()));
  }
  return text;
}

}  // namespace

FakeProcessingOptions::FakeProcessingOptions() : values_(script_.options) {}

void* FakeProcessingOptions::findInterface(REFIID iid) {
  if (iid == IID_IProcessingOptions || iid == IID_IDispatch) return static_cast<IProcessingOptions*>(this);
  if (iid == IID_IMSProcessingOptions) return static_cast<IMSProcessingOptions*>(this);
  if (iid == IID_IPeakSelectionOptions) return static_cast<IPeakSelectionOptions*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return nullptr;
}

HRESULT FakeProcessingOptions::InterfaceSupportsErrorInfo(REFIID iid) {
  const bool reports = iid == IID_IProcessingOptions || iid == IID_IMSProcessingOptions || iid == IID_IPeakSelectionOptions;
  return reports ? S_OK : S_FALSE;
}

HRESULT FakeProcessingOptions::get_MS(IMSProcessingOptions** ppiMS) {
  return answerObject("get_MS", {}, ppiMS, [this] {
    AddRef();
    return static_cast<IMSProcessingOptions*>(this);
  });
}

HRESULT FakeProcessingOptions::get_PeakSelection(IPeakSelectionOptions** ppiPS) {
  return answerObject("get_PeakSelection", {}, ppiPS, [this] {
    AddRef();
    return static_cast<IPeakSelectionOptions*>(this);
  });
}

HRESULT FakeProcessingOptions::put_MaxIterations(LONG v) {
  if (v >= 0) return put("MaxIterations", v, selectionId());
  const HRESULT hr = call("put_MaxIterations", numberText(v));
  return FAILED(hr) ? hr : fail(E_INVALIDARG, selectionId(), L"The iteration count is negative.");
}

HRESULT FakeProcessingOptions::put(const std::string& name, double value, REFIID iid) {
  HRESULT hr = call("put_" + name, numberText(value));
  if (FAILED(hr) || FAILED(hr = checkRange(name, value, iid))) return hr;
  values_[name] = value;
  return S_OK;
}

HRESULT FakeProcessingOptions::checkRange(const std::string& name, double value, REFIID iid) const {
  const auto range = script_.ranges.find(name);
  if (range == script_.ranges.end()) return S_OK;
  if (value >= range->second.lower && value <= range->second.upper) return S_OK;
  return fail(kOutOfRange, iid, withBounds(range->second.text, range->second.lower, range->second.upper));
}

HRESULT FakeProcessingOptions::checkOrder(double minimum, double maximum, REFIID iid) {
  if (minimum <= maximum) return S_OK;
  return fail(kMinimumAboveMaximum, iid, L"The minimum is above the maximum.");
}

HRESULT FakeProcessingOptions::SetPeakWidthRange(double fMin, double fExpected, double fMax) {
  HRESULT hr = call("SetPeakWidthRange", numberText(fMin) + " " + numberText(fExpected) + " " + numberText(fMax));
  if (FAILED(hr) || FAILED(hr = checkOrder(fMin, fMax, selectionId()))) return hr;
  for (double width : {fMin, fExpected, fMax}) {
    if (FAILED(hr = checkRange("PeakWidth", width, selectionId()))) return hr;
  }
  if (fExpected < fMin || fExpected > fMax) {
    return fail(kExpectedOutsideRange, selectionId(), L"The expected width is outside the width range.");
  }
  values_["MinPeakWidth"] = fMin;
  values_["ExpectedPeakWidth"] = fExpected;
  values_["MaxPeakWidth"] = fMax;
  return S_OK;
}

HRESULT FakeProcessingOptions::SetFilteringPeakMZRange(double fMin, double fMax) {
  HRESULT hr = call("SetFilteringPeakMZRange", numberText(fMin) + " " + numberText(fMax));
  if (FAILED(hr) || FAILED(hr = checkOrder(fMin, fMax, selectionId()))) return hr;
  for (double mz : {fMin, fMax}) {
    if (FAILED(hr = checkRange("FilteringPeakMZ", mz, selectionId()))) return hr;
  }
  values_["MinFilteringPeakMZ"] = fMin;
  values_["MaxFilteringPeakMZ"] = fMax;
  return S_OK;
}

}  // namespace fake_engine
