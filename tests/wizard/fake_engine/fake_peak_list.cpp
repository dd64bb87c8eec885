/*
 * Answers interface queries and the two scripted getters: get_Peaks makes a new collection for its
 * answer, while get_ScanType2 hands out this same object.
 */
#include "fake_peak_list.h"

#include "fake_peak_collection.h"

namespace fake_engine {

void* FakePeakList::findInterface(REFIID iid) {
  if (iid == IID_IPeakList2 || iid == IID_IPeakList || iid == IID_IDispatch) return static_cast<IPeakList2*>(this);
  if (iid == IID_IScanType) return static_cast<IScanType*>(this);
  return nullptr;
}

HRESULT FakePeakList::get_Peaks(IPeakCollection** pVal) {
  return answerObject("get_Peaks", {}, pVal, [] { return static_cast<IPeakCollection*>(newFake<FakePeakCollection>()); });
}

HRESULT FakePeakList::get_ScanType2(IScanType** pVal) {
  return answerObject("get_ScanType2", {}, pVal, [this] {
    // The caller gets a reference of its own to this object.
    AddRef();
    return static_cast<IScanType*>(this);
  });
}

}  // namespace fake_engine
