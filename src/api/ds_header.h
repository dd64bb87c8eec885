#pragma once
// DataSourceHeader: the COM view of a data source's sample header, a snapshot that never
// changes after it is made. Made by the server only.

#include "api_object.h"
#include "eng/data_source_header.h"
#include "pal/smart_ptr.h"

namespace raxoapi {

class DataSourceHeader final : public ApiObject, public IDataSourceHeader {
 public:
  DataSourceHeader();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IDataSourceHeader, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_SampleName(BSTR* pVal) override;
  HRESULT get_SampleId(BSTR* pVal) override;
  HRESULT get_Comment(BSTR* pVal) override;
  HRESULT get_CreationDate(BSTR* pVal) override;
  HRESULT get_Operator(BSTR* pVal) override;
  HRESULT get_Version(BSTR* pVal) override;
  HRESULT get_Instrument(BSTR* pVal) override;
  HRESULT get_InstrumentMethod(BSTR* pVal) override;
  // A VT_ARRAY | VT_VARIANT array of (items, 2): name at (i, 0), value at (i, 1).
  HRESULT get_ExtendedInfo(VARIANT* pVal) override;

  // A new object over `header`, as its IDataSourceHeader (one reference).
  static HRESULT create(const PAL::SmartPtr<raxoeng::DataSourceHeader>& header, IDataSourceHeader** object);

 private:
  HRESULT text(int32_t key, BSTR* pVal) const;

  PAL::SmartPtr<raxoeng::DataSourceHeader> m_header;
};

}  // namespace raxoapi
