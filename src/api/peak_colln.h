#pragma once
// PeakCollection: the peaks of one engine peak collection as Peak objects, made when the
// collection is bound (attach), in the engine's order. Add appends a client's free peak to
// the engine collection and to this object's items; collections bound earlier or later over
// the same engine collection keep their own items. Not creatable.

#include "api_object.h"
#include "eng/peak_colln.h"
#include "pal/smart_ptr.h"
#include "platform/com/com_ptr.h"

#include <vector>

namespace raxoapi {

class PeakCollection final : public ApiObject, public IPeakCollection {
 public:
  PeakCollection();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IPeakCollection, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;
  void finalRelease() override;

  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT get_Item(LONG lIndex, IPeak** pVal) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT Add(IPeak* pIPeak) override;

  // A new object over `engine`, one Peak per engine peak. Failures are raised.
  static com::ComPtr<IPeakCollection> create(const PAL::SmartPtr<raxoeng::PeakColln>& engine);

 private:
  void attach(const PAL::SmartPtr<raxoeng::PeakColln>& engine);

  PAL::SmartPtr<raxoeng::PeakColln> m_engine;
  std::vector<IPeak*> m_items;
};

}  // namespace raxoapi
