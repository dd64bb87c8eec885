#pragma once
// FakeDataSourceCollection: the fake engine's data sources: the script's formats, the script's
// result for each Open of a format in turn (the last one repeating), and the scans of the open
// data. Open writes its format, sample, parameters and path into the call log.

#include <map>
#include <vector>

#include "fake_object.h"
#include "platform/com/com_ptr.h"

namespace fake_engine {

class FakeDataSourceCollection final : public FakeObject, public IDataSourceCollection {
 public:
  static constexpr const char* kClassName = "DataSourceCollection";

  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IDataSourceCollection, raxoapiTypeLib)
  void* findInterface(REFIID iid) override {
    return iid == IID_IDataSourceCollection || iid == IID_IDispatch ? static_cast<IDataSourceCollection*>(this)
                                                                    : nullptr;
  }

  FAKE_NOT_USED(get__NewEnum(IUnknown**))
  FAKE_NOT_USED(get_Item(LONG, IDataSourceObj**))
  HRESULT get_Count(LONG* pVal) override { return answer("get_Count", sources_.size(), pVal); }
  HRESULT get_FormatsSupported(VARIANT* pVal) override;
  FAKE_NOT_USED(GetSampleCount(raxoDataSourceFormat_e, BSTR, LONG*))
  FAKE_NOT_USED(GetSampleInfo(raxoDataSourceFormat_e, BSTR, LONG, IDataSourceHeader**))
  HRESULT Open(raxoDataSourceFormat_e eFormat, BSTR sPath, LONG lSample, VARIANT iParams,
               IDataSourceObj** pRV) override;
  HRESULT CloseAll() override;
  HRESULT get_Scans(IScanCollection** pVal) override;
  FAKE_NOT_USED(get_LogMonitor(IMonitor**))
  FAKE_NOT_USED(put_LogMonitor(IMonitor*))
  FAKE_NOT_USED(get_ProgressMonitor(IMonitor**))
  FAKE_NOT_USED(put_ProgressMonitor(IMonitor*))
  FAKE_NOT_USED(GetFormatLabel(raxoDataSourceFormat_e, BSTR*))

 private:
  // The script's result for the next Open of `format`.
  HRESULT nextOpenResult(int32_t format);

  std::map<int32_t, std::size_t> opens_;
  std::vector<com::ComPtr<IDataSourceObj>> sources_;
};

}  // namespace fake_engine
