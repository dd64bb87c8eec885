#pragma once
// Helpers of the peak-list tests: COM peak lists over engine lists built by hand, creation of
// the client-creatable objects, format options, and the elements of array results.

#include "api_test_support.h"
#include "data_test_support.h"
#include "peak_list.h"
#include "platform/com/safearray.h"
#include "platform/com/variant_holder.h"

#include <string>
#include <vector>

namespace peakapi {

using com::ComPtr;

// The COM face of an engine list, as a peak-list collection hands it out.
inline ComPtr<IPeakList3> comList(const PAL::SmartPtr<raxoeng::PeakList>& list) {
  return ComPtr<IPeakList3>::queryFrom(raxoapi::PeakList::create(list).get());
}

inline ComPtr<IPeakCollection> peaksOf(IPeakList* list) {
  ComPtr<IPeakCollection> peaks;
  EXPECT_EQ(list->get_Peaks(peaks.put()), S_OK);
  return peaks;
}

inline ComPtr<IPeak3> item(IPeakCollection* peaks, LONG index) {
  ComPtr<IPeak> peak;
  EXPECT_EQ(peaks->get_Item(index, peak.put()), S_OK);
  return ComPtr<IPeak3>::queryFrom(peak.get());
}

// Format options of the given format made through the server.
inline ComPtr<IPeakListFormatOptions3> formatOptions(raxoPeakListFormat_e format) {
  ComPtr<IPeakListFormatOptions3> options;
  EXPECT_EQ(CoCreateInstance(CLSID_PeakListFormatOptions, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IPeakListFormatOptions3, options.putVoid()),
            S_OK);
  EXPECT_EQ(options->put_Format(format), S_OK);
  return options;
}

// Runs `visit` on each element of a VT_ARRAY | VT_VARIANT value from lower bound 0.
template <class Visit>
void forEachElement(const VARIANT& value, Visit&& visit) {
  EXPECT_EQ(value.vt, VT_ARRAY | VT_VARIANT);
  if (value.vt != (VT_ARRAY | VT_VARIANT)) return;
  LONG lower = -1;
  LONG upper = -2;
  SafeArrayGetLBound(value.parray, 1, &lower);
  SafeArrayGetUBound(value.parray, 1, &upper);
  EXPECT_EQ(lower, 0);
  for (LONG i = lower; i <= upper; ++i) {
    com::VariantHolder element;
    SafeArrayGetElement(value.parray, &i, element.get());
    visit(*element.get());
  }
}

inline std::vector<std::wstring> textElements(const VARIANT& value) {
  std::vector<std::wstring> out;
  forEachElement(value, [&](const VARIANT& element) {
    EXPECT_EQ(element.vt, VT_BSTR);
    out.push_back(element.vt == VT_BSTR ? com::bstrText(element.bstrVal) : L"");
  });
  return out;
}

inline std::vector<int> integerElements(const VARIANT& value, VARTYPE type) {
  std::vector<int> out;
  forEachElement(value, [&](const VARIANT& element) {
    EXPECT_EQ(element.vt, type);
    out.push_back(element.vt == VT_I2 ? element.iVal : element.lVal);
  });
  return out;
}

using datatest::missingArgument;

}  // namespace peakapi
