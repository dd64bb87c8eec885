/*
 * Creates the options object and its parts, all holding the same shared state. A request for a
 * part is first counted and offered to the hook in `part`; if that succeeds, makeObject builds a
 * new object and queries it for the wanted interface. Parts are not cached, so two get_MS calls
 * give two objects that see each other's changes.
 */
#include "fake_processing_options.h"

#include "fake_ms_options.h"
#include "fake_msms_options.h"
#include "fake_peak_selection_options.h"
#include "fake_time_domain_options.h"
#include "platform/com/com_ptr.h"

namespace propstest {

namespace {

// A new object of T over `state`, asked for `iid` into `out`.
template <class T>
HRESULT makeObject(const std::shared_ptr<FakeOptionsState>& state, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  T* object = new T(state);
  IUnknown* identity = object->innerUnknown();
  // This reference keeps the object alive during the query. After the Release, `out` holds the
  // only one; if the query failed, the Release drops the last reference and the object goes away.
  identity->AddRef();
  const HRESULT hr = identity->QueryInterface(iid, out);
  identity->Release();
  return hr;
}

}  // namespace

com::ComPtr<IProcessingOptions> FakeProcessingOptions::make(std::shared_ptr<FakeOptionsState> state) {
  com::ComPtr<IProcessingOptions> options;
  makeObject<FakeProcessingOptions>(state, IID_IProcessingOptions, options.putVoid());
  return options;
}

HRESULT FakeProcessingOptions::makeFor(std::shared_ptr<FakeOptionsState> state, REFIID iid, void** out) {
  if (iid == IID_IMSProcessingOptions) return makeObject<FakeMSOptions>(state, iid, out);
  if (iid == IID_IPeakSelectionOptions) return makeObject<FakePeakSelectionOptions>(state, iid, out);
  // Any other interface is asked of the options object itself, whose findInterface decides whether
  // it is supported.
  return makeObject<FakeProcessingOptions>(state, iid, out);
}

HRESULT FakeProcessingOptions::part(const char* method, void* out) {
  ++state().calls;
  // An unset hook must be tested for, because calling an empty std::function throws.
  const HRESULT hook = state().onCall ? state().onCall(method, {}) : S_OK;
  // `out` is set to null only on failure; on success makeObject fills it, or returns E_POINTER if
  // it is null.
  if (FAILED(hook) && out != nullptr) *static_cast<void**>(out) = nullptr;
  return hook;
}

HRESULT FakeProcessingOptions::get_MS(IMSProcessingOptions** p) {
  if (const HRESULT hook = part("get_MS", p); FAILED(hook)) return hook;
  return makeObject<FakeMSOptions>(m_state, IID_IMSProcessingOptions, reinterpret_cast<void**>(p));
}

HRESULT FakeProcessingOptions::get_MSMS(IMSMSProcessingOptions** p) {
  if (const HRESULT hook = part("get_MSMS", p); FAILED(hook)) return hook;
  // Asked for the first interface version, as the signature requires; a caller reaches
  // IMSMSProcessingOptions2 by querying the result.
  return makeObject<FakeMSMSOptions>(m_state, IID_IMSMSProcessingOptions, reinterpret_cast<void**>(p));
}

HRESULT FakeProcessingOptions::get_PeakSelection(IPeakSelectionOptions** p) {
  if (const HRESULT hook = part("get_PeakSelection", p); FAILED(hook)) return hook;
  return makeObject<FakePeakSelectionOptions>(m_state, IID_IPeakSelectionOptions, reinterpret_cast<void**>(p));
}

HRESULT FakeProcessingOptions::get_TimeDomain(ITimeDomainOptions** p) {
  if (const HRESULT hook = part("get_TimeDomain", p); FAILED(hook)) return hook;
  return makeObject<FakeTimeDomainOptions>(m_state, IID_ITimeDomainOptions, reinterpret_cast<void**>(p));
}

}  // namespace propstest
