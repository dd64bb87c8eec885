#pragma once
// A sink of a monitor's _IMonitorEvents that records what it is told, and its connection.

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/object_base.h"
#include "raxoapi_idl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace apitest {

// One event as a sink received it.
struct Received {
  DISPID id;
  int32_t severityOrPercent;
  int32_t messageIdOrFinished;
  int32_t context;
  std::wstring text;
};

// A sink of _IMonitorEvents that records what it is told; `onLog` and `onProgress` may act
// during a delivery.
class Sink final : public com::ObjectBase, public _IMonitorEvents {
 public:
  Sink() : ObjectBase(nullptr) {}
  COM_OBJECT_UNKNOWN()
  void* findInterface(REFIID iid) override {
    return iid == IID__IMonitorEvents || iid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    const VARIANT* a = params->rgvarg;  // in reverse order
    Received r{id, a[3].vt == VT_I2 ? a[3].iVal : a[3].lVal, a[2].vt == VT_BOOL ? a[2].boolVal : a[2].lVal, a[0].lVal,
               a[1].vt == VT_BSTR ? com::bstrText(a[1].bstrVal) : std::wstring()};
    received.push_back(r);
    if (id == 1 && onLog) onLog();
    if (id == 2 && onProgress) onProgress();
    return id == 1 && failLogs ? E_FAIL : S_OK;
  }
  std::vector<Received> received;
  bool failLogs = false;
  std::function<void()> onLog;
  std::function<void()> onProgress;
};

// A new sink advised to `monitor`; the caller releases it.
inline Sink* adviseSink(IMonitor* monitor) {
  Sink* sink = nullptr;
  EXPECT_EQ(com::createObject(&sink), S_OK);
  auto container = com::ComPtr<IConnectionPointContainer>::queryFrom(monitor);
  com::ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(IID__IMonitorEvents, point.put()), S_OK);
  DWORD cookie = 0;
  EXPECT_EQ(point->Advise(sink->innerUnknown(), &cookie), S_OK);
  return sink;
}

}  // namespace apitest
