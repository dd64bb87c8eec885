#pragma once
// Helpers of the peak-list tests: COM peak lists over engine lists built by hand, their peaks
// and format options made through the server.

#include "api_test_support.h"
#include "data_test_support.h"
#include "options_api_support.h"
#include "peak_list.h"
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

using optapi::elementsOf;
using datatest::missingArgument;

}  // namespace peakapi
