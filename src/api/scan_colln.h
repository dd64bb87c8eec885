#pragma once
// ScanCollection: the COM view of an ordered set of scans of one data source, over an engine
// scan collection, with one Scan object per scan made when it is bound. Its subset methods
// return new collections; it never changes. Made by the server only.

#include "api_object.h"
#include "eng/scan_colln.h"
#include "pal/smart_ptr.h"
#include "platform/com/com_ptr.h"

#include <vector>

namespace raxoapi {

class ScanCollection final : public ApiObject, public IScanCollection2, public IPrivate {
 public:
  ScanCollection();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IScanCollection2, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;
  void finalRelease() override;

  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT get_Item(LONG lIndex, IScan** pVal) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_Scan(LONG lScanNum, IScan** pVal) override;
  HRESULT Subset(LONG lMinScanNum, LONG lMaxScanNum, IScanCollection** pRV) override;
  HRESULT Remove(LONG lMinScanNum, LONG lMaxScanNum, IScanCollection** pRV) override;
  HRESULT GetUniqueScanTypes(IScanTypeCollection** pRV) override;
  HRESULT SubsetByScanType(IScanTypeCollection* piSTColln, IScanCollection2** pRV) override;
  HRESULT RemoveByScanType(IScanTypeCollection* piSTColln, IScanCollection2** pRV) override;
  HRESULT get__Self(void** pVal) override;

  PAL::SmartPtr<raxoeng::ScanCollection> engineCollection() const { return m_engine; }

  // A new object bound to `engine` (not null: AssertFailure "scp is NULL"), as its
  // IScanCollection2 (one reference). Failures are raised.
  static com::ComPtr<IScanCollection2> create(const PAL::SmartPtr<raxoeng::ScanCollection>& engine);

 private:
  void attach(const PAL::SmartPtr<raxoeng::ScanCollection>& engine);
  // A copy of the engine collection (sharing its scan pool), narrowed by `narrow`.
  template <class Narrow>
  com::ComPtr<IScanCollection2> narrowed(Narrow&& narrow) const;
  HRESULT byScanType(IScanTypeCollection* piSTColln, IScanCollection2** pRV, bool keep);

  std::vector<IScan*> m_items;
  PAL::SmartPtr<raxoeng::ScanCollection> m_engine;
};

}  // namespace raxoapi
