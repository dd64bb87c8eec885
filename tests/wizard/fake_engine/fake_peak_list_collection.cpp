/*
 * Serves the single peak list and steps through the scripted statuses, one per successful
 * get_Status, so that a polling caller can see processing advance.
 */
#include "fake_peak_list_collection.h"

#include <algorithm>

#include "fake_peak_list.h"

namespace fake_engine {

namespace {

constexpr LONG kListCount = 1;

}  // namespace

HRESULT FakePeakListCollection::get_Item(LONG lIndex, IPeakList** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  const HRESULT hr = call("get_Item", std::to_string(lIndex));
  if (FAILED(hr)) return hr;
  // Indexes start at 1: 0 is an invalid argument, 2 is past the only list.
  if (lIndex < 1) return E_INVALIDARG;
  if (lIndex > kListCount) return E_FAIL;
  auto* list = newFake<FakePeakList>();
  if (list == nullptr) return E_OUTOFMEMORY;
  *pVal = list;
  return S_OK;
}

HRESULT FakePeakListCollection::get_Count(LONG* pVal) { return answer("get_Count", kListCount, pVal); }

HRESULT FakePeakListCollection::get_Status(raxoProcessingStatus_e* pVal) {
  if (pVal == nullptr) return E_POINTER;
  const HRESULT hr = call("get_Status");
  if (FAILED(hr)) return hr;
  const std::vector<int32_t>& statuses = script_.statuses;
  // Statuses 0 0 1 read as 0, 0, 1, 1: the index stops at the last entry. An empty list reads as
  // 1.
  const int32_t status = statuses.empty() ? 1 : statuses[std::min(statusReads_++, statuses.size() - 1)];
  *pVal = static_cast<raxoProcessingStatus_e>(status);
  return S_OK;
}

}  // namespace fake_engine
