/*
 * Joins a peak list and its scan type in one COM object. A query for IPeakList2, IPeakList or
 * IDispatch leads to the IPeakList2 side, one for IScanType to the other side, and get_ScanType2
 * reaches that side without a query. The polarity is answered from the script the object holds.
 */
#pragma once
// FakePeakList: the fake engine's peak list: the script's peaks, and a scan type (the list
// itself) with the script's polarity.

#include "fake_object.h"

namespace fake_engine {

// With two interface bases, findInterface must cast to the wanted one before the pointer becomes a
// void pointer, as the bases lie at different addresses.
class FakePeakList final : public FakeObject, public IPeakList2, public IScanType {
 public:
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IPeakList2, raxoapiTypeLib)
  void* findInterface(REFIID iid) override;

  // IPeakList
  HRESULT get_Peaks(IPeakCollection** pVal) override;
  FAKE_NOT_USED(get_Title(BSTR*))
  FAKE_NOT_USED(GenerateFormattedPeakData(IPeakListFormatOptions*, VARIANT*))
  FAKE_NOT_USED(get_Scans(IScanCollection**))
  FAKE_NOT_USED(get_Spectrum(ISpectrum**))
  FAKE_NOT_USED(get_PrecursorMZRatio(double*))
  FAKE_NOT_USED(get_PrecursorCharge(SHORT*))
  // IPeakList2
  FAKE_NOT_USED(ExportPeakList(IUnknown*, IPeakListFormatOptions*, VARIANT))
  FAKE_NOT_USED(ExportPeakListWithPreCharge(IUnknown*, IPeakListFormatOptions*, SHORT, VARIANT))
  FAKE_NOT_USED(get_PrecursorChargeList(VARIANT*))
  FAKE_NOT_USED(get_PrecursorChargeCount(LONG*))
  FAKE_NOT_USED(get_ScanType(raxoScanType_e*))
  HRESULT get_ScanType2(IScanType** pVal) override;
  FAKE_NOT_USED(CreateSpectrum(VARIANT, ISpectrum2**))
  // IScanType
  FAKE_NOT_USED(get_Class(raxoScanClass_e*))
  FAKE_NOT_USED(get_MSLevel(SHORT*))
  HRESULT get_IonPolarity(raxoIonPolarity_e* pVal) override { return answer("get_IonPolarity", script_.polarity, pVal); }
  FAKE_NOT_USED(Set(raxoScanClass_e, SHORT, raxoIonPolarity_e))
  FAKE_NOT_USED(EqualTo(IScanType*, VARIANT_BOOL*))
  FAKE_NOT_USED(Copy(IScanType**))
};

}  // namespace fake_engine
