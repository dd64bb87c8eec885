#pragma once
// ScanTypeCollection: an ordered list of ScanType objects (each a member of this collection
// only), 1-based through Item. A read-only collection (handed out by a scan collection)
// refuses Add, Remove and Clear with E_ACCESSDENIED.

#include "api_object.h"
#include "eng/scan_type_less.h"

#include <vector>

namespace raxoapi {

class ScanType;

class ScanTypeCollection final : public ApiObject, public IScanTypeCollection, public IPrivate {
 public:
  ScanTypeCollection();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IScanTypeCollection, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;
  void finalRelease() override;

  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT get_Item(LONG lIndex, IScanType** pVal) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT Add(IScanType* piST) override;
  HRESULT Remove(IScanType* piST) override;
  HRESULT Clear() override;
  HRESULT get__Self(void** pVal) override;

  // Replaces the list with new objects, one per element of `set` in set order, each with the
  // collection's new read-only flag.
  void fillFromSet(const raxoeng::ScanTypeSet& set, bool readOnly);
  // Empties `set`, then inserts the value of every entry in list order.
  void toSet(raxoeng::ScanTypeSet& set) const;

 private:
  // Clears every entry's member flag and releases it; with `ignoreFailures` nothing is thrown.
  void releaseAll(bool ignoreFailures = false);

  std::vector<IScanType*> m_items;
  bool m_readOnly = false;
};

}  // namespace raxoapi
