/*
 * Turns the result of a background peak-picking job, or lists handed in or loaded from an archive,
 * into COM peak list objects. m_engine holds the engine lists and m_items the COM wrappers made
 * from them; fillItems fetches job results and makes the wrappers on demand, and the accessors,
 * exports and SaveToStream go through it before reading. Once m_engine is set, the job is not
 * asked for results again. reset cancels the job and drops items, lists and options together, so
 * that no wrapper of old lists stays behind.
 */
#include "peak_list_colln.h"

#include "bstr_prefault.h"
#include "client_stream.h"
#include "collection_items.h"
#include "ds_colln.h"
#include "formatted_output.h"
#include "monitor_argument.h"
#include "peak_list.h"
#include "private_access.h"
#include "schema_folder.h"
#include "processing_options.h"
#include "eng/feature_flags.h"
#include "eng/peak_list_colln_io.h"
#include "platform/com/runtime.h"

namespace raxoapi {

namespace {

constexpr const char* kSource = "peak_list_colln";
constexpr int32_t kLastTextFormat = 2;

// About how many bytes the lines of every list take as BSTRs: a peak line or one of the few
// lines around a list's peaks is some twenty 4-byte code units.
std::size_t expectedLineBytes(const raxoeng::PeakListColln& lists) {
  // Each list counts its peaks plus 8 lines, at 96 bytes a line: one list of 100 peaks gives (100
  // + 8) * 96 = 10368 bytes. A list without a peak collection still counts its 8 lines.
  constexpr std::size_t kLinesAroundPeaks = 8;
  constexpr std::size_t kBytesPerLine = 96;
  std::size_t lines = 0;
  for (const PAL::SmartPtr<raxoeng::PeakList>& list : lists.lists())
    lines += (list->peaks() ? list->peaks()->size() : 0) + kLinesAroundPeaks;
  return lines * kBytesPerLine;
}

}  // namespace

PeakListCollection::PeakListCollection()
    : ApiObject(CLSID_PeakListCollection, {IID_IPeakListCollection, IID_IPeakListCollection2}) {}

void* PeakListCollection::findInterface(REFIID iid) {
  if (iid == IID_IPeakListCollection2 || iid == IID_IPeakListCollection || iid == IID_IDispatch)
    return static_cast<IPeakListCollection2*>(this);
  return findFrameInterface(iid, true);
}

void PeakListCollection::finalRelease() { releaseItems(); }

// Takes the vector over first, so m_items is already empty if a Release leads back into this
// object.
void PeakListCollection::releaseItems() {
  std::vector<IPeakList*> items;
  items.swap(m_items);
  for (IPeakList* item : items) item->Release();
}

void PeakListCollection::startProcessing(const PAL::SmartPtr<raxoeng::ScanCollection>& scans,
                                         const raxoeng::ProcOpts& options, bool retainFitData,
                                         const PAL::SmartPtr<PAL::EventSocket>& log,
                                         const PAL::SmartPtr<PAL::EventSocket>& progress) {
  m_options = options;
  m_job.start(scans, options, raxoeng::FeatureFlags(retainFitData), log, progress);
}

void PeakListCollection::assignLists(const PAL::SmartPtr<raxoeng::PeakListColln>& lists) {
  // Without this, items made from the earlier lists would stay in m_items and fillItems would
  // return early, never wrapping the new ones.
  reset();
  m_engine = lists;
}

// Makes one PeakList per engine list, and does nothing when items exist or the job has no results
// yet. An engine collection with no lists leaves m_items empty, so a later call runs through again
// with the same outcome.
void PeakListCollection::fillItems() {
  if (!m_items.empty()) return;
  if (!m_engine) m_engine = m_job.results();
  if (!m_engine) return;
  // The items are built in a local vector, so a failure halfway releases those already made and
  // leaves m_items empty for a fresh attempt.
  std::vector<IPeakList*> items;
  items.reserve(m_engine->count());
  try {
    for (const PAL::SmartPtr<raxoeng::PeakList>& list : m_engine->lists()) items.push_back(PeakList::create(list).detach());
  } catch (...) {
    for (IPeakList* item : items) item->Release();
    throw;
  }
  m_items.swap(items);
}

// The returned reference lives only as long as m_engine keeps its collection, so no reset may come
// between this call and the last use.
const raxoeng::PeakListColln& PeakListCollection::filledCollection() {
  fillItems();
  if (!m_engine) _com_issue_error(E_INVALIDARG);
  return *m_engine;
}

HRESULT PeakListCollection::get__NewEnum(IUnknown** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return run(IID_IPeakListCollection, [&] {
    fillItems();
    collectionEnumerator(static_cast<IPeakListCollection2*>(this), m_items, pVal);
    return S_OK;
  });
}

HRESULT PeakListCollection::get_Item(LONG lIndex, IPeakList** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  // Only the filling runs under the error handler here. Before the job completes m_items is empty,
  // and collectionItem judges the index against that.
  const HRESULT hr = run(IID_IPeakListCollection, [&] {
    fillItems();
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return collectionItem(m_items, lIndex, pVal);
}

HRESULT PeakListCollection::get_Count(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  const HRESULT hr = run(IID_IPeakListCollection, [&] {
    fillItems();
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return collectionCount(m_items, pVal);
}

HRESULT PeakListCollection::get_Status(raxoProcessingStatus_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<raxoProcessingStatus_e>(m_job.status());
  return S_OK;
}

HRESULT PeakListCollection::get_ProcessingOptions(IProcessingOptions** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return run(IID_IPeakListCollection, [&] {
    ProcessingOptions* options = nullptr;
    const HRESULT hr = com::createObject(&options);
    if (FAILED(hr)) _com_issue_error(hr);
    auto held = com::ComPtr<IProcessingOptions>::attach(options);
    options->assignOptions(m_options, true);
    *pVal = held.detach();
    return S_OK;
  });
}

HRESULT PeakListCollection::GetLastError() {
  return run(IID_IPeakListCollection, [&] {
    // Throws the job's stored failure, which run turns into this call's HRESULT; if nothing is
    // thrown the call gives S_OK.
    m_job.rethrowLastError();
    return S_OK;
  });
}

HRESULT PeakListCollection::get_ContextId(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<LONG>(m_job.id());
  return S_OK;
}

HRESULT PeakListCollection::CancelProcessing() {
  m_job.cancel();
  return S_OK;
}

// Serves both the merge into lines and the plain export. `merge` is non-null only for the former,
// and then formats numbered above 2 are refused before any list is touched.
void PeakListCollection::exportFormatted(IUnknown* stream, IPeakListFormatOptions* options, const VARIANT* viMon,
                                         BstrPrefault* merge) {
  if (stream == nullptr) _com_issue_error(E_POINTER);
  const raxoeng::PeakListFmtOpts format = formatOptionsArgument(options);
  if (merge && format.format() > kLastTextFormat) _com_issue_error(E_INVALIDARG);
  const MonitorSockets sockets = monitorSockets(viMon);
  const raxoeng::PeakListColln& lists = filledCollection();
  // The estimate needs the filled lists, so the prefault cannot start before filledCollection has
  // succeeded.
  if (merge) merge->start(expectedLineBytes(lists));
  writeClientStream(stream, kSource, [&](std::ostream& out) {
    raxoeng::PeakListCollnIo::exportPeakLists(out, lists, format, sockets.log, sockets.progress);
  });
}

HRESULT PeakListCollection::MergeFormattedPeakData(IPeakListFormatOptions* iFmtOpts, VARIANT* pRV) {
  if (pRV == nullptr) return E_POINTER;
  VariantInit(pRV);
  return run(IID_IPeakListCollection, [&] {
    BstrPrefault lineMemory;  // ends (and gives back what was not used) once the lines are made
    formattedLines(pRV, [&](IUnknown* stream) { exportFormatted(stream, iFmtOpts, nullptr, &lineMemory); });
    return S_OK;
  });
}

HRESULT PeakListCollection::ExportPeakLists(IUnknown* piStm, IPeakListFormatOptions* piFmtOpts, VARIANT viMon) {
  return run(IID_IPeakListCollection2, [&] {
    exportFormatted(piStm, piFmtOpts, &viMon, nullptr);
    return S_OK;
  });
}

HRESULT PeakListCollection::SaveToStream(IUnknown* piStm, VARIANT viMon) {
  if (piStm == nullptr) return E_POINTER;
  return run(IID_IPeakListCollection2, [&] {
    const MonitorSockets sockets = monitorSockets(&viMon);
    const raxoeng::PeakListColln& lists = filledCollection();
    writeClientStream(piStm, kSource, [&](std::ostream& out) {
      raxoeng::PeakListCollnIo::writeArchive(out, lists, sockets.log, sockets.progress);
    });
    return S_OK;
  });
}

void PeakListCollection::reset() {
  m_job.cancel();
  releaseItems();
  m_engine.reset();
  m_options = raxoeng::ProcOpts();
}

HRESULT PeakListCollection::LoadFromStream(IUnknown* piStm, IDataSourceCollection* piDSC, VARIANT viMon) {
  if (piStm == nullptr || piDSC == nullptr) return E_POINTER;
  return run(IID_IPeakListCollection2, [&] {
    // The schema folder, data sources and monitor are resolved before reset, so a failure in any
    // of them leaves the present lists and job untouched.
    const PAL::FilePath schemas = schemaFolder();
    com::ComPtr<IDataSourceCollection> heldSources;
    const PAL::SmartPtr<raxoeng::DataSourceCollection> sources =
        reachImplementation<DataSourceCollection>(piDSC, heldSources)->engineCollection();
    const MonitorSockets sockets = monitorSockets(&viMon);
    reset();  // the old lists are gone even when the read fails
    // With m_engine set, the next access wraps the loaded lists instead of asking the job for
    // results.
    m_engine.reset(new raxoeng::PeakListColln());
    readClientStream(piStm, kSource, [&](std::istream& in) {
      raxoeng::PeakListCollnIo::loadFromStream(in, *m_engine, sources, schemas, sockets.log, sockets.progress);
    });
    return S_OK;
  });
}

}  // namespace raxoapi
