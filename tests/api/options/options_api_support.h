#pragma once
// Helpers of the options tests: a ProcessingOptions object with its four views, the listing of
// FormatAsText as text, arrays of VARIANTs for array-valued properties, and the description
// of the thread's error information.

#include "api_test_support.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/safearray.h"
#include "platform/com/variant_holder.h"

#include <string>
#include <vector>

namespace optapi {

using com::ComPtr;

struct Views {
  ComPtr<IMSProcessingOptions> ms;
  ComPtr<IMSMSProcessingOptions2> msms;
  ComPtr<IPeakSelectionOptions> ps;
  ComPtr<ITimeDomainOptions> td;
};

inline Views viewsOf(IProcessingOptions2* options) {
  Views views;
  EXPECT_EQ(options->get_MS(views.ms.put()), S_OK);
  ComPtr<IMSMSProcessingOptions> msms;
  EXPECT_EQ(options->get_MSMS(msms.put()), S_OK);
  views.msms = ComPtr<IMSMSProcessingOptions2>::queryFrom(msms.get());
  EXPECT_EQ(options->get_PeakSelection(views.ps.put()), S_OK);
  EXPECT_EQ(options->get_TimeDomain(views.td.put()), S_OK);
  return views;
}

// The elements of a VT_ARRAY | VT_VARIANT result from lower bound 0, each as text (VT_BSTR)
// or as its number.
inline std::vector<std::wstring> elementsOf(const VARIANT& value, VARTYPE elementType) {
  std::vector<std::wstring> out;
  EXPECT_EQ(value.vt, VT_ARRAY | VT_VARIANT);
  if (value.vt != (VT_ARRAY | VT_VARIANT)) return out;
  LONG lower = -1;
  LONG upper = -2;
  SafeArrayGetLBound(value.parray, 1, &lower);
  SafeArrayGetUBound(value.parray, 1, &upper);
  EXPECT_EQ(lower, 0);
  for (LONG i = lower; i <= upper; ++i) {
    com::VariantHolder element;
    SafeArrayGetElement(value.parray, &i, element.get());
    EXPECT_EQ(element->vt, elementType) << "element " << i;
    if (element->vt == VT_BSTR) out.push_back(com::bstrText(element->bstrVal));
    if (element->vt == VT_I4) out.push_back(std::to_wstring(element->lVal));
    if (element->vt == VT_I2) out.push_back(std::to_wstring(element->iVal));
  }
  return out;
}

inline std::vector<std::wstring> listing(IProcessingOptions* options) {
  com::VariantHolder text;
  EXPECT_EQ(options->FormatAsText(text.get()), S_OK);
  return elementsOf(*text, VT_BSTR);
}

// A VT_ARRAY | VT_VARIANT argument of VT_I4 values; VT_EMPTY elements for `empties`.
inline void putIntegers(VARIANT& out, const std::vector<int32_t>& values, size_t empties = 0) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size() + empties));
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
    VARIANT element;
    element.vt = VT_I4;
    element.lVal = values[i];
    SafeArrayPutElement(array, &i, &element);
  }
  VariantClear(&out);
  out.vt = VT_ARRAY | VT_VARIANT;
  out.parray = array;
}

inline std::wstring errorText() { return apitest::takeError().description; }

}  // namespace optapi
