#pragma once
// FakeProcessingOptions: a processing-options object for the pages' tests that keeps the
// engine's contract (IProcessingOptions hands out a new sub-object over the same values on
// every MS, MSMS, PeakSelection and TimeDomain call; ranges, HRESULTs and error information as
// the engine's objects give them) and records every call made into it and its sub-objects.
// Made by `make`, which returns it with one reference; the state outlives it. The wizard's
// scripted fake engine serves it as its options class, through `makeFor`.

#include "fake_sub_options.h"
#include "platform/com/com_ptr.h"

namespace propstest {

class FakeProcessingOptions final : public com::ObjectBase, public IProcessingOptions, public ISupportErrorInfo {
 public:
  explicit FakeProcessingOptions(std::shared_ptr<FakeOptionsState> state)
      : ObjectBase(state->module), m_state(std::move(state)) {}
  COM_OBJECT_UNKNOWN()
  FAKE_OPTIONS_NO_DISPATCH()

  // A new object over `state`, as IProcessingOptions with one reference.
  static com::ComPtr<IProcessingOptions> make(std::shared_ptr<FakeOptionsState> state);
  // A new object over `state` asked for `iid` into `out`, as a server's class makes it: for
  // IMSProcessingOptions and IPeakSelectionOptions the part over the same state.
  static HRESULT makeFor(std::shared_ptr<FakeOptionsState> state, REFIID iid, void** out);

  void* findInterface(REFIID iid) override {
    if (iid == IID_IProcessingOptions || iid == IID_IDispatch) return static_cast<IProcessingOptions*>(this);
    return iid == IID_ISupportErrorInfo ? static_cast<ISupportErrorInfo*>(this) : nullptr;
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
    ++state().calls;
    return state().errorInfo && iid == IID_IProcessingOptions ? S_OK : S_FALSE;
  }

  HRESULT get_MS(IMSProcessingOptions** p) override;
  HRESULT get_MSMS(IMSMSProcessingOptions** p) override;
  HRESULT get_PeakSelection(IPeakSelectionOptions** p) override;
  HRESULT get_TimeDomain(ITimeDomainOptions** p) override;
  HRESULT FormatAsText(VARIANT*) override { return ++state().calls, E_NOTIMPL; }
  HRESULT LoadFromFile(BSTR) override { return ++state().calls, E_NOTIMPL; }
  HRESULT SaveToFile(BSTR) override { return ++state().calls, E_NOTIMPL; }

  FakeOptionsState& state() { return *m_state; }

 private:
  // A request for a part into `out`: counted and passed to the state's hook; `out` is null
  // when the hook fails it.
  HRESULT part(const char* method, void* out);

  std::shared_ptr<FakeOptionsState> m_state;
};

}  // namespace propstest
