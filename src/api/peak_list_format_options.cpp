/*
 * Exposes one engine options record as COM properties. Getters go through read and setters through
 * change, which pass the record to a small lambda inside the error handler, so an exception from
 * the engine's setter comes back as an HRESULT. Enums are cast and flags converted between bool
 * and VARIANT_BOOL, but no range is checked here. Copy assigns the record's contents to a new
 * object instead of sharing the record.
 */
#include "peak_list_format_options.h"

#include "platform/com/com_ptr.h"

namespace raxoapi {

using raxoeng::PeakListFmtOpts;

namespace {

// The interface id that a property passes to the error handler. The three constants split the
// properties by interface; only MaxPrecursorCharge and Copy use the third.
const IID& kItf1 = IID_IPeakListFormatOptions;
const IID& kItf2 = IID_IPeakListFormatOptions2;
const IID& kItf3 = IID_IPeakListFormatOptions3;

// VARIANT_TRUE is -1, not 1, so a plain cast of the bool would not give the value COM clients
// compare with.
VARIANT_BOOL flag(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
// Any nonzero value counts as true, so a client passing 1 instead of -1 is understood.
bool isTrue(VARIANT_BOOL value) { return value != VARIANT_FALSE; }

}  // namespace

// The record exists from construction on, with the engine's defaults, which is why read and change
// dereference it unchecked.
PeakListFormatOptions::PeakListFormatOptions()
    : ApiObject(CLSID_PeakListFormatOptions,
                {IID_IPeakListFormatOptions3, IID_IPeakListFormatOptions2, IID_IPeakListFormatOptions}),
      m_record(new PeakListFmtOpts()) {}

// The newest interface answers for the two older ones and IDispatch. IPrivate is a separate base
// and needs its own cast: the other pointer would lead calls through the wrong vtable.
void* PeakListFormatOptions::findInterface(REFIID iid) {
  if (iid == IID_IPeakListFormatOptions3 || iid == IID_IPeakListFormatOptions2 || iid == IID_IPeakListFormatOptions ||
      iid == IID_IDispatch)
    return static_cast<IPeakListFormatOptions3*>(this);
  if (iid == IID_IPrivate) return static_cast<IPrivate*>(this);
  return findFrameInterface(iid, true);
}

// Stores the getter's result in `out` only after the getter has returned, so a throw leaves the
// client's variable as it was.
template <class T, class Getter>
HRESULT PeakListFormatOptions::read(REFIID iid, T* out, Getter&& getter) {
  if (out == nullptr) return E_POINTER;
  return errors().run(iid, [&] {
    *out = getter(*m_record);
    return S_OK;
  });
}

// Runs the setter on the live record; whatever it changed before a throw is not rolled back here.
template <class Setter>
HRESULT PeakListFormatOptions::change(REFIID iid, Setter&& setter) {
  return errors().run(iid, [&] {
    setter(*m_record);
    return S_OK;
  });
}

HRESULT PeakListFormatOptions::get_Format(raxoPeakListFormat_e* pVal) {
  return read(kItf1, pVal, [](const PeakListFmtOpts& r) { return static_cast<raxoPeakListFormat_e>(r.format()); });
}

HRESULT PeakListFormatOptions::put_Format(raxoPeakListFormat_e newVal) {
  return change(kItf1, [&](PeakListFmtOpts& r) { r.setFormat(newVal); });
}

HRESULT PeakListFormatOptions::get_TitleTimeUnits(raxoUnits_e* pVal) {
  return read(kItf1, pVal, [](const PeakListFmtOpts& r) { return static_cast<raxoUnits_e>(r.titleTimeUnits()); });
}

HRESULT PeakListFormatOptions::put_TitleTimeUnits(raxoUnits_e newVal) {
  return change(kItf1, [&](PeakListFmtOpts& r) { r.setTitleTimeUnits(newVal); });
}

HRESULT PeakListFormatOptions::get_TitleIncludeScanLabel(VARIANT_BOOL* pVal) {
  return read(kItf1, pVal, [](const PeakListFmtOpts& r) { return flag(r.titleIncludeScanLabel()); });
}

HRESULT PeakListFormatOptions::put_TitleIncludeScanLabel(VARIANT_BOOL newVal) {
  return change(kItf1, [&](PeakListFmtOpts& r) { r.setTitleIncludeScanLabel(isTrue(newVal)); });
}

HRESULT PeakListFormatOptions::get_TitleIncludeDataSourceName(VARIANT_BOOL* pVal) {
  return read(kItf1, pVal, [](const PeakListFmtOpts& r) { return flag(r.titleIncludeDataSourceName()); });
}

HRESULT PeakListFormatOptions::put_TitleIncludeDataSourceName(VARIANT_BOOL newVal) {
  return change(kItf1, [&](PeakListFmtOpts& r) { r.setTitleIncludeDataSourceName(isTrue(newVal)); });
}

HRESULT PeakListFormatOptions::get_ProcessingOptionsHeader(VARIANT_BOOL* pVal) {
  return read(kItf1, pVal, [](const PeakListFmtOpts& r) { return flag(r.processingOptionsHeader()); });
}

HRESULT PeakListFormatOptions::put_ProcessingOptionsHeader(VARIANT_BOOL newVal) {
  return change(kItf1, [&](PeakListFmtOpts& r) { r.setProcessingOptionsHeader(isTrue(newVal)); });
}

// A yes/no view of the fragment ion mass type, with no state of its own. It is true only for
// kMassTypeMHPlusNeg; any other type, not just kMassTypeMZ, reads as VARIANT_FALSE.
HRESULT PeakListFormatOptions::get_DechargeFragmentIons(VARIANT_BOOL* pVal) {
  return read(kItf1, pVal, [](const PeakListFmtOpts& r) {
    return flag(r.fragmentIonsMassType() == PeakListFmtOpts::kMassTypeMHPlusNeg);
  });
}

// Overwrites the same setting as put_FragmentIonsMassType, so the later of the two calls wins.
// With a third mass type set, the getter reads false, and writing that false back changes the type
// to kMassTypeMZ.
HRESULT PeakListFormatOptions::put_DechargeFragmentIons(VARIANT_BOOL newVal) {
  return change(kItf1, [&](PeakListFmtOpts& r) {
    r.setFragmentIonsMassType(isTrue(newVal) ? PeakListFmtOpts::kMassTypeMHPlusNeg : PeakListFmtOpts::kMassTypeMZ);
  });
}

HRESULT PeakListFormatOptions::get_MaxPrecision(SHORT* pVal) {
  return read(kItf1, pVal, [](const PeakListFmtOpts& r) { return r.maxPrecision(); });
}

HRESULT PeakListFormatOptions::put_MaxPrecision(SHORT newVal) {
  return change(kItf1, [&](PeakListFmtOpts& r) { r.setMaxPrecision(newVal); });
}

HRESULT PeakListFormatOptions::get_TitlePrefixPeakListNumber(VARIANT_BOOL* pVal) {
  return read(kItf2, pVal, [](const PeakListFmtOpts& r) { return flag(r.titlePrefixPeakListNumber()); });
}

HRESULT PeakListFormatOptions::put_TitlePrefixPeakListNumber(VARIANT_BOOL newVal) {
  return change(kItf2, [&](PeakListFmtOpts& r) { r.setTitlePrefixPeakListNumber(isTrue(newVal)); });
}

HRESULT PeakListFormatOptions::get_PeptideIonsMassType(raxoMassType_e* pVal) {
  return read(kItf2, pVal, [](const PeakListFmtOpts& r) { return static_cast<raxoMassType_e>(r.peptideIonsMassType()); });
}

HRESULT PeakListFormatOptions::put_PeptideIonsMassType(raxoMassType_e newVal) {
  return change(kItf2, [&](PeakListFmtOpts& r) { r.setPeptideIonsMassType(newVal); });
}

HRESULT PeakListFormatOptions::get_FragmentIonsMassType(raxoMassType_e* pVal) {
  return read(kItf2, pVal,
              [](const PeakListFmtOpts& r) { return static_cast<raxoMassType_e>(r.fragmentIonsMassType()); });
}

// Also decides what get_DechargeFragmentIons returns, since both read this one setting.
HRESULT PeakListFormatOptions::put_FragmentIonsMassType(raxoMassType_e newVal) {
  return change(kItf2, [&](PeakListFmtOpts& r) { r.setFragmentIonsMassType(newVal); });
}

HRESULT PeakListFormatOptions::get_SeparateMultiPrecursorCharges(VARIANT_BOOL* pVal) {
  return read(kItf2, pVal, [](const PeakListFmtOpts& r) { return flag(r.separateMultiPrecursorCharges()); });
}

HRESULT PeakListFormatOptions::put_SeparateMultiPrecursorCharges(VARIANT_BOOL newVal) {
  return change(kItf2, [&](PeakListFmtOpts& r) { r.setSeparateMultiPrecursorCharges(isTrue(newVal)); });
}

HRESULT PeakListFormatOptions::get_AddPGFScansParameter(VARIANT_BOOL* pVal) {
  return read(kItf2, pVal, [](const PeakListFmtOpts& r) { return flag(r.addPGFScansParameter()); });
}

HRESULT PeakListFormatOptions::put_AddPGFScansParameter(VARIANT_BOOL newVal) {
  return change(kItf2, [&](PeakListFmtOpts& r) { r.setAddPGFScansParameter(isTrue(newVal)); });
}

HRESULT PeakListFormatOptions::get_MaxPrecursorCharge(SHORT* pVal) {
  return read(kItf3, pVal, [](const PeakListFmtOpts& r) { return r.maxPrecursorCharge(); });
}

HRESULT PeakListFormatOptions::put_MaxPrecursorCharge(SHORT newVal) {
  return change(kItf3, [&](PeakListFmtOpts& r) { r.setMaxPrecursorCharge(newVal); });
}

HRESULT PeakListFormatOptions::Copy(IPeakListFormatOptions3** ppiPLFO) {
  if (ppiPLFO == nullptr) return E_POINTER;
  *ppiPLFO = nullptr;
  return errors().run(kItf3, [&] {
    PeakListFormatOptions* copy = nullptr;
    const HRESULT hr = com::createObject(&copy);
    if (FAILED(hr)) _com_issue_error(hr);
    // held owns the new object until the record has been copied; a throw before the detach
    // releases it, and ppiPLFO stays null.
    auto held = com::ComPtr<IPeakListFormatOptions3>::attach(copy);
    *copy->m_record = *m_record;
    *ppiPLFO = held.detach();
    return S_OK;
  });
}

HRESULT PeakListFormatOptions::get__Self(void** pVal) { return selfAddress(pVal); }

}  // namespace raxoapi
