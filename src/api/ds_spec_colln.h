#pragma once
// DataSourceSpecCollection: an ordered list of DataSourceSpec objects over an engine
// collection that lists their engine specifications in the same order.

#include "api_object.h"
#include "eng/ds_spec_colln.h"
#include "pal/smart_ptr.h"

#include <vector>

namespace raxoapi {

class DataSourceSpec;

class DataSourceSpecCollection final : public ApiObject, public IDataSourceSpecCollection, public IPrivate {
 public:
  DataSourceSpecCollection();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IDataSourceSpecCollection, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;
  void finalRelease() override;

  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT get_Item(LONG lIndex, IDataSourceSpec** pVal) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT Add(IDataSourceSpec* piDSSpec) override;
  HRESULT Remove(IDataSourceSpec* piDSSpec) override;
  HRESULT Clear() override;
  HRESULT get__Self(void** pVal) override;

  PAL::SmartPtr<raxoeng::DataSourceSpecCollection> engineCollection() const { return m_engine; }
  // Lists a DataSourceSpec over each engine specification of `engine`, sharing them.
  void attach(const PAL::SmartPtr<raxoeng::DataSourceSpecCollection>& engine, bool readOnly);

 private:
  std::vector<IDataSourceSpec*> m_items;
  bool m_readOnly = false;
  PAL::SmartPtr<raxoeng::DataSourceSpecCollection> m_engine;
};

}  // namespace raxoapi
