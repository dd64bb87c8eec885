/*
 * Holds one engine option record behind a smart pointer and lets clients view, print, load, save
 * and copy it. The sub-object getters all go through makeView, which binds a new view to that same
 * record. LoadFromFile and LoadFromStream meet in load, and SaveToStream uses save, while
 * SaveToFile builds its document in memory and hands it to a ReplacementFile. Method bodies run
 * inside errors().run, where a raised _com_error becomes the method's HRESULT.
 */
#include "processing_options.h"

#include "api_module.h"
#include "client_stream.h"
#include "monitor_argument.h"
#include "ms_processing_options.h"
#include "msms_processing_options.h"
#include "peak_selection_options.h"
#include "replacement_file.h"
#include "schema_folder.h"
#include "time_domain_options.h"
#include "variant_array.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"

#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace raxoapi {

namespace {

constexpr const char* kSource = "proc_opts";
constexpr LONG kLoadMode = streamkitFileModeFlagRead;

// A FileIOStream made by class id; a failing step gives its HRESULT.
HRESULT createFileStream(com::ComPtr<IFileIOStream>& stream) {
  com::ComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(CLSID_FileIOStream, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.putVoid());
  if (FAILED(hr)) return hr;
  stream = com::ComPtr<IFileIOStream>::queryFrom(unknown.get(), &hr);
  return hr;
}

}  // namespace

ProcessingOptions::ProcessingOptions()
    : ApiObject(CLSID_ProcessingOptions, {IID_IProcessingOptions2, IID_IProcessingOptions}),
      m_options(new raxoeng::ProcOpts()) {}

void* ProcessingOptions::findInterface(REFIID iid) {
  // One pointer answers for both interface versions, because IProcessingOptions2 extends
  // IProcessingOptions.
  if (iid == IID_IProcessingOptions2 || iid == IID_IProcessingOptions || iid == IID_IDispatch)
    return static_cast<IProcessingOptions2*>(this);
  // reachImplementation asks for this interface to get from a client's pointer to the object
  // through get__Self.
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  return findFrameInterface(iid, true);
}

// The caller names View, and Interface is deduced from the out pointer. The out pointer is cleared
// before any work, so a failed call leaves it null.
template <class View, class Interface>
HRESULT ProcessingOptions::makeView(Interface** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  return errors().run(IID_IProcessingOptions, [&] {
    View* view = nullptr;
    const HRESULT hr = com::createObject(&view);
    if (FAILED(hr)) _com_issue_error(hr);
    // Takes over the reference createObject returned without adding one. If bind throws, held
    // releases the view; on success detach passes that reference to the client.
    auto held = com::ComPtr<Interface>::attach(view);
    view->bind(m_options, m_readOnly);
    *out = held.detach();
    return S_OK;
  });
}

HRESULT ProcessingOptions::get_MS(IMSProcessingOptions** ppiMS) { return makeView<MSProcessingOptions>(ppiMS); }

HRESULT ProcessingOptions::get_MSMS(IMSMSProcessingOptions** ppiMSMS) {
  return makeView<MSMSProcessingOptions>(ppiMSMS);
}

HRESULT ProcessingOptions::get_PeakSelection(IPeakSelectionOptions** ppiPS) {
  return makeView<PeakSelectionOptions>(ppiPS);
}

HRESULT ProcessingOptions::get_TimeDomain(ITimeDomainOptions** ppiTD) { return makeView<TimeDomainOptions>(ppiTD); }

HRESULT ProcessingOptions::FormatAsText(VARIANT* pRV) {
  if (pRV == nullptr) return E_POINTER;
  // Only initializes the variant and frees nothing, since an out argument may hold garbage on
  // entry.
  VariantInit(pRV);
  return errors().run(IID_IProcessingOptions, [&] {
    const std::vector<std::wstring> lines = m_options->formatAsText();
    putVariantVector(pRV, lines.size(), [&](size_t i, VARIANT& element) {
      // The callback has no return value, so a failed allocation is marked in the element as
      // VT_ERROR. Left as a VT_BSTR with a null pointer, it would read as an empty string.
      element.bstrVal = com::allocBstr(lines[i]);
      element.vt = VT_BSTR;
      if (element.bstrVal != nullptr) return;
      element.vt = VT_ERROR;
      element.scode = E_OUTOFMEMORY;
    });
    return S_OK;
  });
}

HRESULT ProcessingOptions::LoadFromFile(BSTR sPath) {
  // Refuses before any stream object is made or file opened; load makes the same test for callers
  // that come in by stream.
  if (m_readOnly) return errors().setError(IID_IProcessingOptions, E_ACCESSDENIED);
  com::ComPtr<IFileIOStream> file;
  HRESULT hr = createFileStream(file);
  if (FAILED(hr)) return hr;
  hr = file->Open(sPath, kLoadMode);  // a failure keeps the stream object's error information
  if (FAILED(hr)) return hr;
  hr = errors().run(IID_IProcessingOptions, [&] {
    load(file.get(), nullptr);
    return S_OK;
  });
  if (FAILED(hr)) return hr;  // releasing the stream object closes the file
  // The options are already loaded here, so if closing fails the caller gets a failure HRESULT
  // although the new values are in place.
  return file->Close();
}

// The options are written by the one save itself, whose temporary file stays locked from its
// making until after its rename: no stream opens it by name (which would need the save's lock
// let go, and a sweep could then take it for a leftover).
HRESULT ProcessingOptions::SaveToFile(BSTR sPath) {
  if (com::bstrText(sPath).empty()) return errors().setError(IID_IProcessingOptions, E_INVALIDARG);
  return errors().run(IID_IProcessingOptions, [&] {
    ReplacementFile target(com::bstrText(sPath));
    std::ostringstream out;
    // Keeps number formatting independent of the process's global locale: 0.5 must not become 0,5
    // in the file.
    out.imbue(std::locale::classic());
    // Makes a failed write to the stream throw. Otherwise the stream would only set its bad bit,
    // and a cut document could go on to commit.
    out.exceptions(std::ios::badbit);
    const MonitorSockets sockets = monitorSockets(nullptr);
    m_options->save(out, sockets.log, sockets.progress);
    target.write(out.str());
    target.commit();  // a failure before this leaves the old file, and removes the temporary one
    return S_OK;
  });
}

HRESULT ProcessingOptions::LoadFromStream(IUnknown* piStm, VARIANT viMon) {
  if (piStm == nullptr) return E_POINTER;
  return errors().run(IID_IProcessingOptions2, [&] {
    load(piStm, &viMon);
    return S_OK;
  });
}

HRESULT ProcessingOptions::SaveToStream(IUnknown* piStm, VARIANT viMon) {
  if (piStm == nullptr) return E_POINTER;
  return errors().run(IID_IProcessingOptions2, [&] {
    save(piStm, &viMon);
    return S_OK;
  });
}

HRESULT ProcessingOptions::Copy(IProcessingOptions2** ppiPO) {
  if (ppiPO == nullptr) return E_POINTER;
  *ppiPO = nullptr;
  return errors().run(IID_IProcessingOptions2, [&] {
    ProcessingOptions* copy = nullptr;
    const HRESULT hr = com::createObject(&copy);
    if (FAILED(hr)) _com_issue_error(hr);
    auto held = com::ComPtr<IProcessingOptions2>::attach(copy);
    // Copies the values into the new object's own record, so later changes to either object do not
    // show in the other, unlike with a view.
    copy->assignOptions(*m_options, false);
    *ppiPO = held.detach();
    return S_OK;
  });
}

HRESULT ProcessingOptions::get__Self(void** pVal) { return selfAddress(pVal); }

// Assigns into the existing record instead of replacing the pointer, so views that are already
// bound see the new values.
void ProcessingOptions::assignOptions(const raxoeng::ProcOpts& source, bool readOnly) {
  *m_options = source;
  m_readOnly = readOnly;
}

void ProcessingOptions::load(IUnknown* stream, const VARIANT* viMon) {
  if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
  // The schema folder and the monitor sockets are obtained before the stream is read, so a failure
  // in either leaves the options as they were.
  const PAL::FilePath schemas = schemaFolder();
  const MonitorSockets sockets = monitorSockets(viMon);
  readClientStream(stream, kSource,
                   [&](std::istream& in) { m_options->load(in, schemas, sockets.log, sockets.progress); });
}

void ProcessingOptions::save(IUnknown* stream, const VARIANT* viMon) const {
  const MonitorSockets sockets = monitorSockets(viMon);
  writeClientStream(stream, kSource, [&](std::ostream& out) { m_options->save(out, sockets.log, sockets.progress); });
}

}  // namespace raxoapi
