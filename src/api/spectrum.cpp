/*
 * Serves one engine spectrum to COM callers from stored copies. create makes the object and calls
 * attach, which fills m_values, m_scans and m_scanType; the getters then work from these members
 * and not from the engine spectrum.
 */
#include "spectrum.h"

#include "scan_colln.h"
#include "scan_type.h"
#include "pal/exceptions.h"

namespace raxoapi {

namespace {
constexpr int32_t kUnitsMZRatio = raxoUnitsMZRatio;
constexpr int32_t kUnitsIntensity = raxoUnitsIntensity;
}  // namespace

Spectrum::Spectrum() : ApiObject(CLSID_Spectrum, {IID_ISpectrum2, IID_ISpectrum}) {}

void* Spectrum::findInterface(REFIID iid) {
  if (iid == IID_ISpectrum2 || iid == IID_ISpectrum || iid == IID_IDispatch) return static_cast<ISpectrum2*>(this);
  return findFrameInterface(iid, false);
}

HRESULT Spectrum::GetXY(LONG lIndex, VARIANT* pXVal, VARIANT* pYVal) { return readPoint(lIndex, pXVal, pYVal); }

// Each call wraps m_scans in a new COM object, and detach hands its reference to the caller.
HRESULT Spectrum::get_Scans(IScanCollection2** ppiSC) {
  if (ppiSC == nullptr) return E_POINTER;
  *ppiSC = nullptr;
  return errors().run(IID_ISpectrum2, [&] {
    *ppiSC = ScanCollection::create(m_scans).detach();
    return S_OK;
  });
}

HRESULT Spectrum::get_ScanType(raxoScanType_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<raxoScanType_e>(m_scanType.scanType());
  return S_OK;
}

HRESULT Spectrum::get_ScanType2(IScanType** ppiST) {
  if (ppiST == nullptr) return E_POINTER;
  *ppiST = nullptr;
  return errors().run(IID_ISpectrum2, [&] {
    const HRESULT hr = ScanType::create(m_scanType, true, ppiST);
    if (FAILED(hr)) _com_issue_error(hr);
    return S_OK;
  });
}

void Spectrum::attach(const PAL::SmartPtr<raxoeng::Spectrum>& spectrum,
                      const PAL::SmartPtr<raxoeng::ScanCollection>& scans) {
  if (!scans) throw PAL::AssertFailure(L"scp is NULL", __LINE__, "spectrum");
  m_scans.reset(new raxoeng::ScanCollection(*scans));
  // A null spectrum is legal input: Strovel::CreateSpectrum passes one for an empty scan
  // collection, and the result then has zero points.
  if (!spectrum) {
    m_values.init(0, kUnitsMZRatio, kUnitsIntensity);
    return;
  }
  const raxoeng::SpectrumPoints& points = spectrum->points();
  m_values.init(points.size(), kUnitsMZRatio, kUnitsIntensity);
  for (size_t i = 0; i < points.size(); ++i) m_values.set(i, points[i].mz, points[i].intensity);
  m_scanType = spectrum->scanType();
}

com::ComPtr<ISpectrum2> Spectrum::create(const PAL::SmartPtr<raxoeng::Spectrum>& spectrum,
                                         const PAL::SmartPtr<raxoeng::ScanCollection>& scans) {
  Spectrum* created = nullptr;
  const HRESULT hr = com::createObject(&created);
  if (FAILED(hr)) _com_issue_error(hr);
  // The reference from createObject goes to object before attach runs, so an exception there
  // releases the half-built spectrum.
  auto object = com::ComPtr<ISpectrum2>::attach(created);
  created->attach(spectrum, scans);
  return object;
}

}  // namespace raxoapi
