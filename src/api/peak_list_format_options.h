#pragma once
// PeakListFormatOptions: the creatable COM object holding how peak lists are written (format,
// title, mass types, precision, precursor charges) in the engine's record, which checks each
// value. Writers take the record behind the object through IPrivate (record()) and copy it.
// DechargeFragmentIons is another view of the fragment ions mass type: true exactly for
// MH+ (1); putting it stores 1 for true and 0 (m/z) for false.

#include "api_object.h"
#include "eng/peak_list_fmt_opts.h"
#include "pal/smart_ptr.h"

namespace raxoapi {

class PeakListFormatOptions final : public ApiObject, public IPeakListFormatOptions3, public IPrivate {
 public:
  PeakListFormatOptions();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IPeakListFormatOptions3, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_Format(raxoPeakListFormat_e* pVal) override;
  HRESULT put_Format(raxoPeakListFormat_e newVal) override;
  HRESULT get_TitleTimeUnits(raxoUnits_e* pVal) override;
  HRESULT put_TitleTimeUnits(raxoUnits_e newVal) override;
  HRESULT get_TitleIncludeScanLabel(VARIANT_BOOL* pVal) override;
  HRESULT put_TitleIncludeScanLabel(VARIANT_BOOL newVal) override;
  HRESULT get_TitleIncludeDataSourceName(VARIANT_BOOL* pVal) override;
  HRESULT put_TitleIncludeDataSourceName(VARIANT_BOOL newVal) override;
  HRESULT get_ProcessingOptionsHeader(VARIANT_BOOL* pVal) override;
  HRESULT put_ProcessingOptionsHeader(VARIANT_BOOL newVal) override;
  HRESULT get_DechargeFragmentIons(VARIANT_BOOL* pVal) override;
  HRESULT put_DechargeFragmentIons(VARIANT_BOOL newVal) override;
  HRESULT get_MaxPrecision(SHORT* pVal) override;
  HRESULT put_MaxPrecision(SHORT newVal) override;
  HRESULT get_TitlePrefixPeakListNumber(VARIANT_BOOL* pVal) override;
  HRESULT put_TitlePrefixPeakListNumber(VARIANT_BOOL newVal) override;
  HRESULT get_PeptideIonsMassType(raxoMassType_e* pVal) override;
  HRESULT put_PeptideIonsMassType(raxoMassType_e newVal) override;
  HRESULT get_FragmentIonsMassType(raxoMassType_e* pVal) override;
  HRESULT put_FragmentIonsMassType(raxoMassType_e newVal) override;
  HRESULT get_SeparateMultiPrecursorCharges(VARIANT_BOOL* pVal) override;
  HRESULT put_SeparateMultiPrecursorCharges(VARIANT_BOOL newVal) override;
  HRESULT get_AddPGFScansParameter(VARIANT_BOOL* pVal) override;
  HRESULT put_AddPGFScansParameter(VARIANT_BOOL newVal) override;
  HRESULT get_MaxPrecursorCharge(SHORT* pVal) override;
  HRESULT put_MaxPrecursorCharge(SHORT newVal) override;
  HRESULT Copy(IPeakListFormatOptions3** ppiPLFO) override;
  HRESULT get__Self(void** pVal) override;

  const raxoeng::PeakListFmtOpts& record() const { return *m_record; }

 private:
  template <class T, class Getter>
  HRESULT read(REFIID iid, T* out, Getter&& getter);
  template <class Setter>
  HRESULT change(REFIID iid, Setter&& setter);

  PAL::SmartPtr<raxoeng::PeakListFmtOpts> m_record;
};

}  // namespace raxoapi
