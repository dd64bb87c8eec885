#pragma once
// DataSourceObj: the COM view of one opened data source. It keeps the engine data source (and
// with it the plug-in's open file) alive while a client holds it, also after the collection
// that opened it closed everything. Made by the server only.

#include "api_object.h"
#include "eng/data_source.h"
#include "pal/smart_ptr.h"
#include "platform/com/com_ptr.h"

namespace raxoapi {

class DataSourceObj final : public ApiObject, public IDataSourceObj {
 public:
  DataSourceObj();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IDataSourceObj, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT get_Format(raxoDataSourceFormat_e* pVal) override;
  // The active path: where the data file was found and opened.
  HRESULT get_Path(BSTR* pVal) override;
  HRESULT get_Sample(LONG* pVal) override;
  HRESULT get_DataAcquisitionComplete(VARIANT_BOOL* pVal) override;
  // A new header object over a new snapshot of the plug-in's header items.
  HRESULT get_Header(IDataSourceHeader** pVal) override;
  HRESULT get_ExperimentType(raxoExperimentType_e* pVal) override;
  HRESULT get_IsCentroided(VARIANT_BOOL* pVal) override;

  // A new object over `source`, as its IDataSourceObj (one reference). Failures are raised.
  static com::ComPtr<IDataSourceObj> create(const PAL::SmartPtr<raxoeng::DataSource>& source);

 private:
  template <class Body>
  HRESULT run(Body&& body) const {
    return errors().run(IID_IDataSourceObj, std::forward<Body>(body));
  }

  PAL::SmartPtr<raxoeng::DataSource> m_source;
};

}  // namespace raxoapi
