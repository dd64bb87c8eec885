#pragma once
// DataSourceCollection: the client's entry point to raw data. It wraps one engine collection
// (at most one open data source) and lists a DataSourceObj for each data source the engine
// collection holds, in the same order. Its monitors live in a CompositeMonitor made on the
// first put of either.

#include "api_object.h"
#include "monitor_slots.h"
#include "eng/ds_colln.h"
#include "pal/event_socket.h"
#include "pal/smart_ptr.h"
#include "platform/com/com_ptr.h"

#include <vector>

namespace raxoapi {

class DataSourceCollection final : public ApiObject, public IDataSourceCollection2, public IPrivate {
 public:
  DataSourceCollection();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IDataSourceCollection2, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;
  void finalRelease() override;

  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT get_Item(LONG lIndex, IDataSourceObj** pVal) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get_FormatsSupported(VARIANT* pVal) override;
  // A null path is the empty text, as for every path of this server.
  HRESULT GetSampleCount(raxoDataSourceFormat_e eFormat, BSTR sPath, LONG* pRV) override;
  HRESULT GetSampleInfo(raxoDataSourceFormat_e eFormat, BSTR sPath, LONG lSample, IDataSourceHeader** pRV) override;
  HRESULT Open(raxoDataSourceFormat_e eFormat, BSTR sPath, LONG lSample, VARIANT iParams,
               IDataSourceObj** pRV) override;
  HRESULT CloseAll() override;
  HRESULT get_Scans(IScanCollection** pVal) override;
  HRESULT get_LogMonitor(IMonitor** pVal) override;
  HRESULT put_LogMonitor(IMonitor* newVal) override;
  HRESULT get_ProgressMonitor(IMonitor** pVal) override;
  HRESULT put_ProgressMonitor(IMonitor* newVal) override;
  HRESULT GetFormatLabel(raxoDataSourceFormat_e eFormat, BSTR* pRV) override;
  HRESULT Open2(IDataSourceSpec* piDSSpec, IDataSourceObj** ppiDS) override;
  HRESULT OpenColln(IDataSourceSpecCollection* piDSSpecColln) override;
  HRESULT get__Self(void** pVal) override;

  // A new shared reference to the engine collection.
  PAL::SmartPtr<raxoeng::DataSourceCollection> engineCollection() const { return m_engine; }

 private:
  template <class Body>
  HRESULT run(Body&& body) const {
    return errors().run(IID_IDataSourceCollection, std::forward<Body>(body));
  }
  PAL::SmartPtr<PAL::EventSocket> logEvents() const;
  PAL::SmartPtr<PAL::EventSocket> progressEvents() const;
  // Opens one specification, lists its data source and returns the new entry.
  IDataSourceObj* openOne(raxoeng::DataSourceSpec& spec);
  // Lists a DataSourceObj over `source`; raised failures leave the list unchanged.
  IDataSourceObj* append(const PAL::SmartPtr<raxoeng::DataSource>& source);
  void closeAll();

  std::vector<IDataSourceObj*> m_items;
  PAL::SmartPtr<raxoeng::DataSourceCollection> m_engine;
  MonitorSlots m_monitors;
};

}  // namespace raxoapi
