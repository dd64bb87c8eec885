/*
 * Reads an engine's peak list over COM into plain peaks and an ion polarity. Every COM result
 * passes a check first, so a failed call or a missing object leaves by exception before its value
 * is used.
 */
#include "server/search_peak_list.h"

#include "platform/com/com_error.h"
#include "platform/com/com_ptr.h"
#include "raxoapi_idl.h"

namespace wizard {

namespace {

void check(HRESULT hr) {
  if (FAILED(hr)) throw _com_error(hr);
}

template <class T>
void checkObject(HRESULT hr, const com::ComPtr<T>& object) {
  check(hr);
  if (!object) throw _com_error(E_POINTER);
}

}  // namespace

void SearchPeakList::fillFromEngine(IPeakList2* list) {
  if (list == nullptr) throw _com_error(E_POINTER);
  com::ComPtr<IScanType> scanType;
  checkObject(list->get_ScanType2(scanType.put()), scanType);
  raxoIonPolarity_e polarity{};
  check(scanType->get_IonPolarity(&polarity));
  // Stored before any peak is read, so a peak call that throws later leaves the new polarity and
  // the peaks appended so far.
  ionPolarity_ = static_cast<int32_t>(polarity);
  com::ComPtr<IPeakCollection> peaks;
  checkObject(list->get_Peaks(peaks.put()), peaks);
  LONG count = 0;
  check(peaks->get_Count(&count));
  // The collection counts from 1, so count itself is the last index and a count of 0 appends
  // nothing.
  for (LONG index = 1; index <= count; ++index) {
    com::ComPtr<IPeak> peak;
    checkObject(peaks->get_Item(index, peak.put()), peak);
    double area = 0.0;
    double mhPlus = 0.0;
    check(peak->get_Area(&area));
    check(peak->get_MHPlus(&mhPlus));
    appendPeak(mhPlus, area);
  }
}

}  // namespace wizard
