/*
 * Turns scan collections into spectra, chromatograms and peak lists, using the options, monitors
 * and feature object held by the driver. The Create methods check their pointers, reach the engine
 * collection through engineScans and hand back a new COM object whose reference moves to the
 * caller by detach. Options are copied in, while the feature object is shared by reference and
 * read when the work needs its flag. CreateTIC only chains HRESULT calls, so it reports through
 * calleeFailure where the other Create methods raise inside errors().run.
 */
#include "strovel.h"

#include "peak_list_colln.h"
#include "private_access.h"
#include "processing_options.h"
#include "scan_colln.h"
#include "spectrum.h"
#include "strovel_features.h"
#include "tic.h"
#include "tic_options.h"
#include "variant_array.h"
#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/scan.h"
#include "eng/scan_group_colln.h"
#include "pal/app_error.h"
#include "pal/progress.h"

namespace raxoapi {

namespace {

constexpr const char* kSource = "strovel";
constexpr int32_t kVersion[] = {2, 1, 1, 0};

// The engine collection behind a scan-collection argument (E_NOINTERFACE for another's object).
PAL::SmartPtr<raxoeng::ScanCollection> engineScans(IScanCollection* scans) {
  com::ComPtr<IScanCollection> held;
  return reachImplementation<ScanCollection>(scans, held)->engineCollection();
}

}  // namespace

Strovel::Strovel() : ApiObject(CLSID_Strovel, {IID_IStrovel, IID_IStrovel2, IID_IStrovel3}) {}

void* Strovel::findInterface(REFIID iid) {
  if (iid == IID_IStrovel3 || iid == IID_IStrovel2 || iid == IID_IStrovel || iid == IID_IDispatch)
    return static_cast<IStrovel3*>(this);
  return findFrameInterface(iid, true);
}

// Gives each new driver a feature object by the same path a caller uses. held owns the reference
// from createObject and drops it on return, which leaves m_features as the owner.
HRESULT Strovel::finalConstruct() {
  StrovelFeatures* features = nullptr;
  const HRESULT hr = com::createObject(&features);
  if (FAILED(hr)) return hr;
  auto held = com::ComPtr<IStrovelFeatures>::attach(features);
  return putref_Features(held.get());
}

void Strovel::finalRelease() {
  m_monitors.reset();
  m_features.reset();
}

bool Strovel::retainFitData() const {
  com::ComPtr<IStrovelFeatures> held;
  return reachImplementation<StrovelFeatures>(m_features.get(), held)->retainFitData();
}

HRESULT Strovel::CreatePeakLists(IScanCollection* iScanColln, IPeakListCollection** pRV) {
  if (pRV == nullptr || iScanColln == nullptr) return E_POINTER;
  *pRV = nullptr;
  return errors().run(IID_IStrovel, [&] {
    const PAL::SmartPtr<raxoeng::ScanCollection> scans = engineScans(iScanColln);
    const PAL::SmartPtr<PAL::EventSocket> log = m_monitors.logSocket();
    const PAL::SmartPtr<PAL::EventSocket> progress = m_monitors.progressSocket();
    PeakListCollection* collection = nullptr;
    const HRESULT hr = com::createObject(&collection);
    if (FAILED(hr)) _com_issue_error(hr);
    // held guards the new object until startProcessing succeeds; if that or retainFitData raises,
    // the object is released and *pRV stays null.
    auto held = com::ComPtr<IPeakListCollection>::attach(collection);
    collection->startProcessing(scans, m_options, retainFitData(), log, progress);
    *pRV = held.detach();
    return S_OK;
  });
}

// Sorts the scans into groups, picks the largest and builds its spectrum, all before returning to
// the caller. groupScans is written only after the spectrum exists, so a failure up to that point
// leaves the caller's collection as it was.
PAL::SmartPtr<raxoeng::Spectrum> Strovel::largestGroupSpectrum(const PAL::SmartPtr<raxoeng::ScanCollection>& scans,
                                                               PAL::SmartPtr<raxoeng::ScanCollection>& groupScans) const {
  const PAL::SmartPtr<PAL::EventSocket> log = m_monitors.logSocket();
  PAL::SmartPtr<PAL::Progress> root(
      new PAL::Progress(0, PAL::Message(0x4C021389u), m_monitors.progressSocket(), 1, 1));
  const raxoeng::FeatureFlags features(retainFitData());
  raxoeng::ScanGroupColln groups;
  // aggregate takes a cancel flag; this one is a local constant that no other code here sets.
  const raxoeng::CancelFlag neverCancelled;
  groups.aggregate(scans, m_options, features, neverCancelled, log, root);
  root->step();
  const raxoeng::ScanGroupColln::GroupPtr group = groups.largestGroup();
  if (!group) throw PAL::AppError(static_cast<int32_t>(0x80040820u), PAL::Message(0xC8020020u), __LINE__, kSource);
  // The same progress root serves both phases: one step closes the grouping, then the position
  // returns to 0 under a new message for the spectrum.
  root->setPosition(0, PAL::Message(0x4C02138Bu));
  const PAL::SmartPtr<raxoeng::Spectrum> spectrum = group->spectrum(log, root);
  groupScans = group->createScanColln(scans->pool());
  root->step();
  return spectrum;
}

HRESULT Strovel::CreateSpectrum(IScanCollection* iScanColln, ISpectrum** pRV) {
  if (pRV == nullptr || iScanColln == nullptr) return E_POINTER;
  *pRV = nullptr;
  return errors().run(IID_IStrovel, [&] {
    const PAL::SmartPtr<raxoeng::ScanCollection> scans = engineScans(iScanColln);
    // Starts as the input and is replaced only for two or more scans. No scans leaves spectrum
    // null, giving a result without points; one scan skips grouping and keeps the input; if five
    // scans yield a largest group of three, the result reports those three.
    PAL::SmartPtr<raxoeng::ScanCollection> resultScans = scans;
    PAL::SmartPtr<raxoeng::Spectrum> spectrum;
    if (scans->count() == 1) {
      spectrum = (*scans->begin())->spectrum(m_options, m_monitors.logSocket());
    } else if (scans->count() > 1) {
      spectrum = largestGroupSpectrum(scans, resultScans);
    }
    *pRV = Spectrum::create(spectrum, resultScans).detach();
    return S_OK;
  });
}

HRESULT Strovel::get_ProcessingOptions(IProcessingOptions** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return errors().run(IID_IStrovel, [&] {
    ProcessingOptions* options = nullptr;
    const HRESULT hr = com::createObject(&options);
    if (FAILED(hr)) _com_issue_error(hr);
    auto held = com::ComPtr<IProcessingOptions>::attach(options);
    options->assignOptions(m_options, false);
    *pVal = held.detach();
    return S_OK;
  });
}

HRESULT Strovel::put_ProcessingOptions(IProcessingOptions* newVal) {
  if (newVal == nullptr) return E_POINTER;
  return errors().run(IID_IStrovel, [&] {
    com::ComPtr<IProcessingOptions2> held;
    // Only a copy of the options is stored, so held can go and later edits of the caller's object
    // do not reach the driver.
    m_options = reachImplementation<ProcessingOptions>(newVal, held)->copyOptions();
    return S_OK;
  });
}

// Builds a default TICOptions, sets just the x units and lets CreateTIC2 do the work. If
// put_XUnits fails, the call ends before the scans are touched.
HRESULT Strovel::CreateTIC(IScanCollection* iScanColln, raxoUnits_e eXUnits, ITIC** pRV) {
  if (pRV == nullptr || iScanColln == nullptr) return E_POINTER;
  *pRV = nullptr;
  TICOptions* created = nullptr;
  HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) return calleeFailure(IID_IStrovel, hr);
  auto options = com::ComPtr<ITICOptions>::attach(created);
  hr = options->put_XUnits(eXUnits);
  if (FAILED(hr)) return calleeFailure(IID_IStrovel, hr);
  com::ComPtr<ITIC2> tic;
  hr = CreateTIC2(iScanColln, options.get(), tic.put());
  // The failure is reported again here so that the error info names IStrovel, the interface of
  // this call, and not IStrovel2.
  if (FAILED(hr)) return calleeFailure(IID_IStrovel, hr);
  *pRV = tic.detach();
  return S_OK;
}

HRESULT Strovel::CreateTIC2(IScanCollection* piScanColln, ITICOptions* piTICOpts, ITIC2** pRV) {
  if (pRV == nullptr || piScanColln == nullptr || piTICOpts == nullptr) return E_POINTER;
  *pRV = nullptr;
  return errors().run(IID_IStrovel2, [&] {
    const PAL::SmartPtr<raxoeng::ScanCollection> scans = engineScans(piScanColln);
    com::ComPtr<ITICOptions> heldOptions;
    const raxoeng::TicOptions options = reachImplementation<TICOptions>(piTICOpts, heldOptions)->value();
    TIC* created = nullptr;
    const HRESULT hr = com::createObject(&created);
    if (FAILED(hr)) _com_issue_error(hr);
    auto tic = com::ComPtr<ITIC2>::attach(created);
    // The chromatogram is computed within this call; if that raises, tic releases the new object.
    created->attach(scans, options);
    *pRV = tic.detach();
    return S_OK;
  });
}

// The flag picks the slot: true is the log monitor, false the progress monitor.
HRESULT Strovel::get_LogMonitor(IMonitor** pVal) { return m_monitors.get(true, pVal); }

HRESULT Strovel::get_ProgressMonitor(IMonitor** pVal) { return m_monitors.get(false, pVal); }

HRESULT Strovel::put_LogMonitor(IMonitor* newVal) {
  const HRESULT hr = m_monitors.put(true, newVal);
  return FAILED(hr) ? calleeFailure(IID_IStrovel, hr) : hr;
}

HRESULT Strovel::put_ProgressMonitor(IMonitor* newVal) {
  const HRESULT hr = m_monitors.put(false, newVal);
  return FAILED(hr) ? calleeFailure(IID_IStrovel, hr) : hr;
}

HRESULT Strovel::get_Version(VARIANT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  VariantInit(pVal);
  return errors().run(IID_IStrovel, [&] {
    // Yields four VT_I4 elements, 2, 1, 1 and 0, one per entry of kVersion.
    putVariantVector(pVal, std::size(kVersion), [](size_t i, VARIANT& element) {
      element.vt = VT_I4;
      element.lVal = kVersion[i];
    });
    return S_OK;
  });
}

// Returns the driver's own feature object, not a copy, so a change to its flag counts for the next
// job.
HRESULT Strovel::get_Features(IStrovelFeatures** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = m_features.get();
  if (*pVal != nullptr) (*pVal)->AddRef();
  return S_OK;
}

// Takes whatever offers IStrovelFeatures. An object of another class passes here, and
// retainFitData raises E_NOINTERFACE once CreatePeakLists, or CreateSpectrum with several scans,
// needs the flag.
HRESULT Strovel::putref_Features(IStrovelFeatures* newVal) {
  if (newVal == nullptr) return E_POINTER;
  auto features = com::ComPtr<IStrovelFeatures>::queryFrom(newVal);
  if (!features) return errors().setError(IID_IStrovel3, E_NOINTERFACE);
  m_features = features;
  return S_OK;
}

}  // namespace raxoapi
