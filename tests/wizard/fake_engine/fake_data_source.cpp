/*
 * Answers interface queries and hands out the header, which is this same object.
 */
#include "fake_data_source.h"

namespace fake_engine {

void* FakeDataSource::findInterface(REFIID iid) {
  if (iid == IID_IDataSourceObj || iid == IID_IDispatch) return static_cast<IDataSourceObj*>(this);
  if (iid == IID_IDataSourceHeader) return static_cast<IDataSourceHeader*>(this);
  return nullptr;
}

HRESULT FakeDataSource::get_Header(IDataSourceHeader** pVal) {
  return answerObject("get_Header", {}, pVal, [this] {
    // The caller gets its own reference to release.
    AddRef();
    return static_cast<IDataSourceHeader*>(this);
  });
}

}  // namespace fake_engine
