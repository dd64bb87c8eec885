/*
 * Exposes one peak record of an engine peak collection as a COM object, deriving its masses from
 * m/z and charge. The object holds a collection and a position, and record() looks the peak up at
 * each use. A new object owns a private collection with one default peak; attach points it at an
 * existing entry, and appendTo copies its peak into a collection and follows it there. Getters
 * pass through read and most setters through write, which refuses changes to a read-only peak.
 */
#include "peak.h"

#include "xy_trace.h"
#include "pal/exceptions.h"

#include <cmath>
#include <vector>

namespace raxoapi {

namespace {
constexpr const char* kSource = "peak";

// The neutral mass and the singly charged mass that clients read: the differences and products
// are formed in extended precision and rounded to double once, so the last bit of the masses
// does not depend on rounding in between (the engine's own exports keep their arithmetic).
long double extendedMr(const raxoeng::Peak& p) {
  const long double proton = raxoeng::kProtonMass;
  const long double mz = p.mz;
  // Takes one proton off per charge: m/z 500 at charge 2 gives 2 × (500 − proton).
  if (p.charge > 0) return (mz - proton) * p.charge;
  // A negative ion lacks protons, so they are added back: m/z 500 at charge −2 gives 2 × (500 +
  // proton). The minus sign makes the factor positive.
  return (mz + proton) * -static_cast<int>(p.charge);
}

// Without a charge or an m/z no mass can be formed; mr and mhPlus then give 0.
bool massless(const raxoeng::Peak& p) { return p.charge == raxoeng::kUnknownCharge || p.mz == 0.0; }

double mr(const raxoeng::Peak& p) { return massless(p) ? 0.0 : static_cast<double>(extendedMr(p)); }

double mhPlus(const raxoeng::Peak& p) {
  if (massless(p)) return 0.0;
  // With one charge the formula below would lead back to m/z itself, so the stored value is
  // returned without any arithmetic.
  if (p.charge == 1 || p.charge == -1) return p.mz;
  const long double proton = raxoeng::kProtonMass;
  // For m/z 500, charge 2 gives 2 × (500 − proton) + proton = 1000 − proton, and charge −2 gives
  // 1000 + proton.
  return static_cast<double>(p.charge > 0 ? extendedMr(p) + proton : extendedMr(p) - proton);
}

// The numbers of a peak reach exported peak lists: NaN and infinities are refused.
double finite(double value) {
  if (!std::isfinite(value)) _com_issue_error(E_INVALIDARG);
  return value;
}
}  // namespace

Peak::Peak() : ApiObject(CLSID_Peak, {IID_IPeak, IID_IPeak2, IID_IPeak3}), m_collection(new raxoeng::PeakColln()) {
  // This one entry is what lets record() serve a free-standing peak and a collection's peak alike.
  m_collection->peaks().push_back(raxoeng::Peak());
}

void* Peak::findInterface(REFIID iid) {
  if (iid == IID_IPeak3 || iid == IID_IPeak2 || iid == IID_IPeak || iid == IID_IDispatch)
    return static_cast<IPeak3*>(this);
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  return findFrameInterface(iid, true);
}

raxoeng::Peak& Peak::record() const {
  // The collection is shared and may have shrunk since the position was stored. Looking up by
  // position also survives the peaks moving in memory when the collection grows, which a kept
  // reference would not.
  if (m_position >= m_collection->size()) _com_issue_error(E_UNEXPECTED);
  return m_collection->peaks()[m_position];
}

template <class T, class Getter>
HRESULT Peak::read(T* out, Getter&& getter) const {
  if (out == nullptr) return E_POINTER;
  return errors().run(IID_IPeak, [&] {
    *out = getter(record());
    return S_OK;
  });
}

template <class Change>
HRESULT Peak::write(Change&& change) {
  return errors().run(IID_IPeak, [&] {
    // Tested before the change runs, so a refused setter leaves the record as it was.
    if (m_readOnly) _com_issue_error(E_ACCESSDENIED);
    change(record());
    return S_OK;
  });
}

HRESULT Peak::get_MZRatio(double* pVal) {
  return read(pVal, [](const raxoeng::Peak& p) { return p.mz; });
}

HRESULT Peak::put_MZRatio(double newVal) {
  // finite throws before the assignment, so a refused value leaves the old one in place.
  return write([&](raxoeng::Peak& p) { p.mz = finite(newVal); });
}

HRESULT Peak::get_Charge(SHORT* pVal) {
  return read(pVal, [](const raxoeng::Peak& p) { return p.charge; });
}

HRESULT Peak::put_Charge(SHORT newVal) {
  return write([&](raxoeng::Peak& p) { p.setCharge(newVal); });
}

HRESULT Peak::get_Mr(double* pVal) {
  return read(pVal, [](const raxoeng::Peak& p) { return mr(p); });
}

HRESULT Peak::get_Area(double* pVal) {
  return read(pVal, [](const raxoeng::Peak& p) { return p.area; });
}

HRESULT Peak::put_Area(double newVal) {
  return write([&](raxoeng::Peak& p) { p.area = finite(newVal); });
}

HRESULT Peak::get_Width(double* pVal) {
  return read(pVal, [](const raxoeng::Peak& p) { return p.width(); });
}

HRESULT Peak::put_Width(double newVal) {
  return write([&](raxoeng::Peak& p) { p.setWidth(finite(newVal)); });
}

HRESULT Peak::get_Rho(double* pVal) {
  return read(pVal, [](const raxoeng::Peak& p) { return p.rho; });
}

HRESULT Peak::put_Rho(double newVal) {
  return write([&](raxoeng::Peak& p) { p.rho = finite(newVal); });
}

HRESULT Peak::get_SNRatio(double* pVal) {
  return read(pVal, [](const raxoeng::Peak& p) { return p.snRatio; });
}

HRESULT Peak::put_SNRatio(double newVal) {
  return write([&](raxoeng::Peak& p) { p.snRatio = finite(newVal); });
}

HRESULT Peak::get_Rank(LONG* pVal) {
  return read(pVal, [](const raxoeng::Peak& p) { return static_cast<LONG>(p.rank); });
}

HRESULT Peak::put_Rank(LONG newVal) {
  return write([&](raxoeng::Peak& p) { p.rank = static_cast<uint32_t>(newVal); });
}

HRESULT Peak::get_Selector(raxoPeakSelector_e* pVal) {
  return read(pVal, [](const raxoeng::Peak& p) { return static_cast<raxoPeakSelector_e>(p.selector); });
}

HRESULT Peak::get_Ignore(VARIANT_BOOL* pVal) {
  return read(pVal, [](const raxoeng::Peak& p) { return p.ignore ? VARIANT_TRUE : VARIANT_FALSE; });
}

HRESULT Peak::put_Ignore(VARIANT_BOOL newVal) {
  // Does not go through write, so the ignore mark can be set on a read-only peak too.
  return errors().run(IID_IPeak, [&] {
    record().ignore = newVal != 0;
    return S_OK;
  });
}

HRESULT Peak::get_MHPlus(double* pVal) {
  return read(pVal, [](const raxoeng::Peak& p) { return mhPlus(p); });
}

HRESULT Peak::Copy(IPeak2** ppiPeak) {
  if (ppiPeak == nullptr) return E_POINTER;
  *ppiPeak = nullptr;
  return errors().run(IID_IPeak2, [&] {
    Peak* copy = nullptr;
    const HRESULT hr = com::createObject(&copy);
    if (FAILED(hr)) _com_issue_error(hr);
    // Takes over the reference from createObject, so the copy is released if a later step throws.
    auto held = com::ComPtr<IPeak2>::attach(copy);
    // The copy is written into the single entry its constructor made; another count would mean
    // that rule was broken.
    if (copy->m_collection->size() != 1) throw PAL::AssertFailure(L"Bad peak collection", __LINE__, kSource);
    raxoeng::Peak& target = copy->m_collection->peaks().front();
    target = record();
    target.selector = -1;  // a client's peak: writable, without fit data
    *ppiPeak = held.detach();
    return S_OK;
  });
}

HRESULT Peak::get_FitTrace(IXYTrace** ppiXY) {
  if (ppiXY == nullptr) return E_POINTER;
  *ppiXY = nullptr;
  return errors().run(IID_IPeak3, [&] {
    // Fit data belongs to the collection, not to the peak, so a peak whose collection has none
    // ends in the assertion below.
    const PAL::SmartPtr<raxoeng::PeakFitData> fit = m_collection->fitData();
    if (!fit) throw PAL::AssertFailure(L"fitp is NULL", __LINE__, kSource);
    std::vector<raxoeng::SpectrumPoint> points;
    fit->peakTrace(record(), points);
    *ppiXY = XYTrace::fitTrace(points).detach();
    return S_OK;
  });
}

HRESULT Peak::get__Self(void** pVal) { return selfAddress(pVal); }

void Peak::attach(const PAL::SmartPtr<raxoeng::PeakColln>& collection, size_t position) {
  m_collection = collection;
  m_position = position;
  m_inCollection = true;
  // Must come after the collection and position are set, because record() reads both. A selector
  // other than -1 makes the peak read-only.
  m_readOnly = record().selector != -1;
}

void Peak::appendTo(const PAL::SmartPtr<raxoeng::PeakColln>& collection) {
  // An object follows a single entry, so one already in a collection cannot be appended again.
  if (m_inCollection)
    throw PAL::AppError(static_cast<int32_t>(0x80040438u), PAL::Message(0xC8010038u), __LINE__, kSource);
  // record() still reads the old collection here, so the push has to precede the switch below.
  collection->peaks().push_back(record());
  m_collection = collection;
  // The entry just pushed is the last: appending to three peaks gives size 4 and position 3. Later
  // changes through this object reach that entry.
  m_position = collection->size() - 1;
  m_inCollection = true;
}

}  // namespace raxoapi
