#pragma once

#include <string>

#include "platform/com/com_error.h"
#include "platform/com/com_ptr.h"
#include "raxoapi_idl.h"

namespace wizard {

// A fresh processing-options object of the engine, through whose setters the preference
// pages have values judged before they store them: the wizard keeps no range table of its own.
// Every failure (the object cannot be created or queried, a setter refuses a value) throws
// _com_error, with the engine's error information where it gives one.
class EngineOptionsCheck {
 public:
  EngineOptionsCheck();

  IMSProcessingOptions& ms() { return *ms_.get(); }
  IPeakSelectionOptions& peakSelection() { return *peakSelection_.get(); }

  // Throws for a failed setter of `ms()` or `peakSelection()`.
  void checkMs(HRESULT hr);
  void checkPeakSelection(HRESULT hr);

  // The text a page shows for `error`: the engine's description, else the code's own text.
  static std::wstring describe(const _com_error& error);

 private:
  com::ComPtr<IProcessingOptions> options_;
  com::ComPtr<IMSProcessingOptions> ms_;
  com::ComPtr<IPeakSelectionOptions> peakSelection_;
};

}  // namespace wizard
