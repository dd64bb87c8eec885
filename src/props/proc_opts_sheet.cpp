/*
 * Shows the option pages in one modal frame over a single options object. ShowStdModalDialog
 * checks the object, gets the page list from GetPages and hands both to showFrame, which opens the
 * frame and passes it to the runner set for the module. The work runs inside m_errors, which also
 * records the error information for failures reported through setError.
 */
#include "proc_opts_sheet.h"

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "props_module.h"
#include "raxoapi_idl.h"

namespace raxoprops {

namespace {

// The page map: the order of the frame's tabs.
constexpr wchar_t kNoDesktop[] =
    L"The processing options cannot be shown: the program has set up no desktop for their window.";

// GetPages takes its count from this array, so adding a page to the frame means adding an entry
// here, and its class must also be registered in the module.
const CLSID* const kPageMap[] = {&CLSID_MSProcOptsPage, &CLSID_MSMSProcOptsPage, &CLSID_TimeDomainProcOptsPage,
                                 &CLSID_PeakSelectionProcOptsPage};

}  // namespace

ProcOptsSheet::ProcOptsSheet() : ObjectBase(&module()), m_errors(CLSID_ProcOptsSheet, errorSource()) {}

void* ProcOptsSheet::findInterface(REFIID iid) {
  // A request for IDispatch gets the IProcOptsSheet pointer, the sheet's only dispatch interface.
  if (iid == IID_IProcOptsSheet || iid == IID_IDispatch) return static_cast<IProcOptsSheet*>(this);
  if (iid == IID_ISpecifyPropertyPages) return static_cast<ISpecifyPropertyPages*>(this);
  if (iid == IID_IProvideClassInfo) return static_cast<IProvideClassInfo*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  return nullptr;
}

HRESULT ProcOptsSheet::ShowStdModalDialog(BSTR sCaption, IUnknown* pProcOpts) {
  return m_errors.run(IID_IProcOptsSheet, [&]() -> HRESULT {
    // The queried pointer serves only as a test and is dropped at once.
    if (!com::ComPtr<IProcessingOptions>::queryFrom(pProcOpts)) return E_NOINTERFACE;
    CAUUID pages{0, nullptr};
    const HRESULT listed = GetPages(&pages);
    if (FAILED(listed)) return listed;
    const HRESULT hr = pages.cElems == 0 ? E_FAIL : showFrame(com::bstrText(sCaption), pProcOpts, pages);
    CoTaskMemFree(pages.pElems);
    return hr;
  });
}

HRESULT ProcOptsSheet::showFrame(const std::wstring& caption, IUnknown* options, const CAUUID& pages) {
  // Without a desktop nothing could be shown: that is a failure, never a success.
  atlu::PropertyFrameRunner* runner = frameRunner();
  if (runner == nullptr) return m_errors.setError(IID_IProcOptsSheet, E_FAIL, kNoDesktop);
  // The frame gets the caller's own pointer, not the IProcessingOptions answered for it.
  atlu::PropertyFrame frame(caption, {options}, std::vector<CLSID>(pages.pElems, pages.pElems + pages.cElems),
                            desktop());
  const HRESULT opened = frame.open();
  // The runner gets only a frame that opened; a failed open is returned with its own code.
  if (FAILED(opened)) return m_errors.setError(IID_IProcOptsSheet, opened);
  runner->run(frame);
  return S_OK;  // closed with OK or Cancel: the frame's own result is not the caller's
}

HRESULT ProcOptsSheet::GetPages(CAUUID* pages) {
  if (pages == nullptr) return E_POINTER;
  const size_t count = sizeof(kPageMap) / sizeof(kPageMap[0]);
  // Allocated with the task allocator because the caller owns the array and frees it with
  // CoTaskMemFree, as ShowStdModalDialog does. The caller's structure is filled in only after the
  // allocation has succeeded.
  auto* clsids = static_cast<GUID*>(CoTaskMemAlloc(count * sizeof(GUID)));
  if (clsids == nullptr) return E_OUTOFMEMORY;
  for (size_t i = 0; i < count; ++i) clsids[i] = *kPageMap[i];
  pages->cElems = static_cast<ULONG>(count);
  pages->pElems = clsids;
  return S_OK;
}

HRESULT ProcOptsSheet::GetClassInfo(ITypeInfo** info) {
  return com::getTypeInfoOfGuid(raxopropsTypeLib(), CLSID_ProcOptsSheet, info);
}

HRESULT ProcOptsSheet::InterfaceSupportsErrorInfo(REFIID iid) {
  // Matches the interface id that this class passes to m_errors for its failures.
  return iid == IID_IProcOptsSheet ? S_OK : S_FALSE;
}

}  // namespace raxoprops
