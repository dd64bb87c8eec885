#pragma once
// StrovelFeatures: the feature switch of the processing driver, whether peak fit data are
// retained. A new object takes it from the registry setting RetainFitData (a REG_DWORD that is
// not 0); RetainFitData reads -1 when set and 0 otherwise.

#include "api_object.h"

namespace raxoapi {

class StrovelFeatures final : public ApiObject, public IStrovelFeatures, public IPrivate {
 public:
  StrovelFeatures();
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(IStrovelFeatures, raxoapiTypeLib)

  void* findInterface(REFIID iid) override;

  HRESULT Copy(IStrovelFeatures** ppiSF) override;
  HRESULT get_RetainFitData(BOOL* pVal) override;
  HRESULT put_RetainFitData(BOOL newVal) override;
  HRESULT get__Self(void** pVal) override;

  bool retainFitData() const { return m_retainFitData; }

 private:
  bool m_retainFitData;
};

}  // namespace raxoapi
