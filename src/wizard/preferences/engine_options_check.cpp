/*
 * Creates an engine options object and holds its two sub-objects, so that values can be tried on
 * their setters. The constructor either obtains all three pointers or throws, which is why ms()
 * and peakSelection() can dereference without a test.
 */
#include "preferences/engine_options_check.h"

#include "platform/com/runtime.h"

namespace wizard {

EngineOptionsCheck::EngineOptionsCheck() {
  const HRESULT created = CoCreateInstance(CLSID_ProcessingOptions, nullptr, CLSCTX_ALL,
                                           com::InterfaceId<IProcessingOptions>::value(), options_.putVoid());
  if (FAILED(created)) _com_issue_error(created);
  if (!options_) _com_issue_error(E_NOINTERFACE);
  HRESULT hr = options_->get_MS(ms_.put());
  // Success with a null pointer is turned into a failure here, before the accessors could
  // dereference it.
  if (SUCCEEDED(hr) && !ms_) hr = E_POINTER;
  if (FAILED(hr)) _com_issue_errorex(hr, options_.get(), IID_IProcessingOptions);
  hr = options_->get_PeakSelection(peakSelection_.put());
  if (SUCCEEDED(hr) && !peakSelection_) hr = E_POINTER;
  if (FAILED(hr)) _com_issue_errorex(hr, options_.get(), IID_IProcessingOptions);
}

// The failing interface is passed along so that the exception can carry its error information,
// which describe() prefers.
void EngineOptionsCheck::checkMs(HRESULT hr) {
  if (FAILED(hr)) _com_issue_errorex(hr, ms_.get(), IID_IMSProcessingOptions);
}

void EngineOptionsCheck::checkPeakSelection(HRESULT hr) {
  if (FAILED(hr)) _com_issue_errorex(hr, peakSelection_.get(), IID_IPeakSelectionOptions);
}

std::wstring EngineOptionsCheck::describe(const _com_error& error) {
  const std::wstring description = error.Description();
  return description.empty() ? error.ErrorMessage() : description;
}

}  // namespace wizard
