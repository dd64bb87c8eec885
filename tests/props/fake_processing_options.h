#pragma once
// FakeProcessingOptions: a processing-options object for the pages' tests that keeps the
// engine's contract (IProcessingOptions hands out a new sub-object over the same values on
// every MS, MSMS, PeakSelection and TimeDomain call; ranges, HRESULTs and error information as
// the engine's objects give them) and records every call made into it and its sub-objects.
// Made by `make`, which returns it with one reference; the state outlives it.

#include "fake_sub_options.h"
#include "platform/com/com_ptr.h"

namespace propstest {

class FakeProcessingOptions final : public com::ObjectBase, public IProcessingOptions {
 public:
  explicit FakeProcessingOptions(std::shared_ptr<FakeOptionsState> state)
      : ObjectBase(nullptr), m_state(std::move(state)) {}
  COM_OBJECT_UNKNOWN()
  FAKE_OPTIONS_NO_DISPATCH()

  // A new object over `state`, as IProcessingOptions with one reference.
  static com::ComPtr<IProcessingOptions> make(std::shared_ptr<FakeOptionsState> state);

  void* findInterface(REFIID iid) override {
    return iid == IID_IProcessingOptions || iid == IID_IDispatch ? static_cast<IProcessingOptions*>(this) : nullptr;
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
  std::shared_ptr<FakeOptionsState> m_state;
};

}  // namespace propstest
