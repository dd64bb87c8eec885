/*
 * Makes a narrower scan collection from a range of scan numbers and logs the request.
 */
#include "fake_scan_collection.h"

#include <algorithm>

namespace fake_engine {

HRESULT FakeScanCollection::Subset(LONG lMinScanNum, LONG lMaxScanNum, IScanCollection** pRV) {
  const std::string range = std::to_string(lMinScanNum) + " " + std::to_string(lMaxScanNum);
  return answerObject("Subset", range, pRV, [&]() -> IScanCollection* {
    auto* subset = newFake<FakeScanCollection>();
    // Scans 1 to 10 cut by 5 to 20 give 5 to 10; cut by 20 to 30 they give 20 to 10, which counts
    // 0.
    if (subset != nullptr) subset->setRange(std::max(first_, lMinScanNum), std::min(last_, lMaxScanNum));
    return subset;
  });
}

}  // namespace fake_engine
