#pragma once
// ParvexSearchStatusCollection: the records of submitted searches (ParvexSearchStatus objects)
// over the engine's raxoeng::ParvexSearchStatusColln, which numbers them; saved and loaded as
// one search-status stream through any stream of the stream contract.
//
// The item list and the engine collection change together. A load empties both first and
// lists the loaded records in number order; a load that fails leaves both empty, so nothing
// the client cannot see is saved or numbered around later. The final release keeps the
// records' numbers (unlike Clear).

#include "api_object.h"
#include "eng/search_status_colln.h"
#include "pal/smart_ptr.h"

#include <vector>

namespace raxoapi {

class ParvexSearchStatusCollection final : public ApiObject, public IParvexSearchStatusCollection {
 public:
  ParvexSearchStatusCollection();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IParvexSearchStatusCollection, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;
  void finalRelease() override;

  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT get_Item(LONG lIndex, IParvexSearchStatus** pVal) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT Add(IParvexSearchStatus* piSchStat) override;
  HRESULT Remove(IParvexSearchStatus* piSchStat) override;
  HRESULT Clear() override;
  HRESULT LoadFromStream(IUnknown* piStm, VARIANT viMon) override;
  HRESULT SaveToStream(IUnknown* piStm, VARIANT viMon) override;
  HRESULT get_ItemByTaskId(BSTR sTaskId, IParvexSearchStatus** pVal) override;

 private:
  template <class Body>
  HRESULT run(Body&& body) const {
    return errors().run(IID_IParvexSearchStatusCollection, std::forward<Body>(body));
  }
  void releaseItems();
  void load(IUnknown* stream, const VARIANT& viMon);
  void listEngineRecords();

  std::vector<IParvexSearchStatus*> m_items;
  PAL::SmartPtr<raxoeng::ParvexSearchStatusColln> m_engine;
};

}  // namespace raxoapi
