/*
 * Answers COM calls on one peak list by asking the engine list and converting the result into COM
 * objects, BSTRs and VARIANTs. The work runs inside errors().run, which turns a raised failure
 * into the HRESULT and is told which interface the call belongs to. Both exports and the text
 * array end in exportList, get_Spectrum and CreateSpectrum share spectrum(), and the two fit
 * getters share fitTrace. m_list is empty until create sets it, and the methods use it unchecked.
 */
#include "peak_list.h"

#include "client_stream.h"
#include "formatted_output.h"
#include "monitor_argument.h"
#include "peak_colln.h"
#include "scan_colln.h"
#include "scan_type.h"
#include "spectrum.h"
#include "variant_array.h"
#include "xy_trace.h"
#include "eng/peak_list_export.h"
#include "eng/peak_list_fmt_opts.h"
#include "pal/exceptions.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"

#include <cstdlib>
#include <set>
#include <vector>

namespace raxoapi {

namespace {

constexpr const char* kSource = "peak_list";
constexpr int16_t kAllCharges = raxoeng::kUnknownCharge;
constexpr int32_t kLastTextFormat = 2;

// Raises the error for a precursor value the list does not have, so a client can tell this from a
// real value; `line` records the calling getter.
[[noreturn]] void notSet(int32_t line) {
  throw PAL::AppError(static_cast<int32_t>(0x8004041Au), PAL::Message(0xC801001Au), line, kSource);
}

}  // namespace

PeakList::PeakList() : ApiObject(CLSID_PeakList, {IID_IPeakList, IID_IPeakList2, IID_IPeakList3}) {}

void* PeakList::findInterface(REFIID iid) {
  if (iid == IID_IPeakList3 || iid == IID_IPeakList2 || iid == IID_IPeakList || iid == IID_IDispatch)
    return static_cast<IPeakList3*>(this);
  return findFrameInterface(iid, false);
}

com::ComPtr<IPeakList> PeakList::create(const PAL::SmartPtr<raxoeng::PeakList>& list) {
  PeakList* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) _com_issue_error(hr);
  auto object = com::ComPtr<IPeakList>::attach(created);
  created->m_list = list;
  return object;
}

HRESULT PeakList::get_Peaks(IPeakCollection** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IPeakList, [&] {
    *pVal = PeakCollection::create(m_list->peaks()).detach();
    return S_OK;
  });
}

HRESULT PeakList::get_Title(BSTR* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IPeakList, [&] {
    *pVal = com::allocBstr(m_list->title(raxoeng::PeakListFmtOpts()));
    // A null BSTR counts as an empty string for COM clients, so a failed allocation has to be
    // raised explicitly.
    if (*pVal == nullptr) _com_issue_error(E_OUTOFMEMORY);
    return S_OK;
  });
}

// Checks the arguments before the stream is touched, then lets the engine write through an ostream
// adapter. The sockets stay in scope for the whole write, because the engine is given their log
// and progress members.
void PeakList::exportList(IUnknown* stream, IPeakListFormatOptions* options, int16_t charge, const VARIANT* viMon,
                          bool textOnly) const {
  if (stream == nullptr) _com_issue_error(E_POINTER);
  const raxoeng::PeakListFmtOpts format = formatOptionsArgument(options);
  // Formats numbered above 2 cannot come back as lines: format 3 with textOnly gives E_INVALIDARG,
  // while a plain export passes it on to the engine.
  if (textOnly && format.format() > kLastTextFormat) _com_issue_error(E_INVALIDARG);
  const MonitorSockets sockets = monitorSockets(viMon);
  writeClientStream(stream, kSource, [&](std::ostream& out) {
    raxoeng::PeakListExport::exportPeakList(out, *m_list, format, charge, sockets.log, sockets.progress);
  });
}

HRESULT PeakList::GenerateFormattedPeakData(IPeakListFormatOptions* iFmtOpts, VARIANT* pRV) {
  if (pRV == nullptr) return E_POINTER;
  VariantInit(pRV);
  return errors().run(IID_IPeakList, [&] {
    // formattedLines supplies the stream that exportList writes to and fills pRV from it; the null
    // stands for no monitor, as this call has no argument for one.
    formattedLines(pRV, [&](IUnknown* stream) { exportList(stream, iFmtOpts, kAllCharges, nullptr, true); });
    return S_OK;
  });
}

HRESULT PeakList::get_Scans(IScanCollection** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IPeakList, [&] {
    *pVal = ScanCollection::create(m_list->scanColln()).detach();
    return S_OK;
  });
}

HRESULT PeakList::get_Spectrum(ISpectrum** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IPeakList, [&] {
    *pVal = spectrum(nullptr).detach();
    return S_OK;
  });
}

HRESULT PeakList::get_PrecursorMZRatio(double* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return errors().run(IID_IPeakList, [&] {
    // The engine's 0.0 stands for no precursor m/z, and pVal is left unwritten in that case.
    if (m_list->precursorMZ() == 0.0) notSet(__LINE__);
    *pVal = m_list->precursorMZ();
    return S_OK;
  });
}

// Picks the charge of greatest magnitude. The set is ordered, so only its two ends can qualify:
// {2, 3} gives 3 and {-3, -2} gives -3. On a tie such as {-2, 2} the positive one wins, because
// the comparison is strict.
HRESULT PeakList::get_PrecursorCharge(SHORT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return errors().run(IID_IPeakList, [&] {
    const std::set<int16_t> charges = m_list->precursorCharges();
    if (charges.empty()) notSet(__LINE__);
    const int16_t lowest = *charges.begin();
    const int16_t highest = *charges.rbegin();
    *pVal = std::abs(lowest) > std::abs(highest) ? lowest : highest;
    return S_OK;
  });
}

HRESULT PeakList::ExportPeakList(IUnknown* piStm, IPeakListFormatOptions* piFmtOpts, VARIANT viMon) {
  return errors().run(IID_IPeakList2, [&] {
    exportList(piStm, piFmtOpts, kAllCharges, &viMon, false);
    return S_OK;
  });
}

HRESULT PeakList::ExportPeakListWithPreCharge(IUnknown* piStm, IPeakListFormatOptions* piFmtOpts, SHORT sPreCharge,
                                              VARIANT viMon) {
  return errors().run(IID_IPeakList2, [&] {
    // The unknown charge is the same value as kAllCharges, so letting it through would export all
    // charges instead of the one asked for.
    if (sPreCharge == raxoeng::kUnknownCharge)
      throw PAL::AppError(static_cast<int32_t>(0x8004080Eu), PAL::Message(0xC802000Eu), __LINE__, kSource);
    exportList(piStm, piFmtOpts, sPreCharge, &viMon, false);
    return S_OK;
  });
}

HRESULT PeakList::get_PrecursorChargeList(VARIANT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  VariantInit(pVal);
  return errors().run(IID_IPeakList2, [&] {
    const std::vector<int16_t>& charges = m_list->chargeVector();  // ascending, distinct
    putVariantVector(pVal, charges.size(), [&](size_t i, VARIANT& element) {
      element.vt = VT_I2;
      element.iVal = charges[i];
    });
    return S_OK;
  });
}

HRESULT PeakList::get_PrecursorChargeCount(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<LONG>(m_list->precursorChargeCount());
  return S_OK;
}

HRESULT PeakList::get_ScanType(raxoScanType_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return errors().run(IID_IPeakList2, [&] {
    *pVal = static_cast<raxoScanType_e>(m_list->scanType().scanType());
    return S_OK;
  });
}

HRESULT PeakList::get_ScanType2(IScanType** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IPeakList2, [&] {
    const HRESULT hr = ScanType::create(m_list->scanType(), true, pVal);
    if (FAILED(hr)) _com_issue_error(hr);
    return S_OK;
  });
}

// Has the engine create the points at each call and passes the list's scans along with them;
// get_Spectrum calls it without a monitor, CreateSpectrum with the client's.
com::ComPtr<ISpectrum2> PeakList::spectrum(const VARIANT* viMon) const {
  const MonitorSockets sockets = monitorSockets(viMon);
  const PAL::SmartPtr<raxoeng::Spectrum> points = m_list->createSpectrum(sockets.log, sockets.progress);
  return Spectrum::create(points, m_list->scanColln());
}

HRESULT PeakList::CreateSpectrum(VARIANT viMon, ISpectrum2** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IPeakList2, [&] {
    *pVal = spectrum(&viMon).detach();
    return S_OK;
  });
}

// Shared body of the two fit getters: `trace` picks which curve is read from the fit data into
// points, which then become a new XYTrace. A list without fit data gives an error, not an empty
// trace.
template <class Trace>
HRESULT PeakList::fitTrace(IXYTrace** pVal, Trace&& trace) const {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IPeakList3, [&] {
    const PAL::SmartPtr<raxoeng::PeakFitData> fit = m_list->fitData();
    if (!fit) throw PAL::AssertFailure(L"fitp is NULL", __LINE__, kSource);
    std::vector<raxoeng::SpectrumPoint> points;
    trace(*fit, points);
    *pVal = XYTrace::fitTrace(points).detach();
    return S_OK;
  });
}

HRESULT PeakList::get_BaselineFitTrace(IXYTrace** pVal) {
  return fitTrace(pVal, [](const raxoeng::PeakFitData& fit, std::vector<raxoeng::SpectrumPoint>& points) {
    fit.baselineTrace(points);
  });
}

HRESULT PeakList::get_SummedFitTrace(IXYTrace** pVal) {
  return fitTrace(pVal, [](const raxoeng::PeakFitData& fit, std::vector<raxoeng::SpectrumPoint>& points) {
    fit.summedTrace(points);
  });
}

}  // namespace raxoapi
