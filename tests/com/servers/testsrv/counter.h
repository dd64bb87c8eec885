#pragma once
// Counter: a creatable, aggregatable test object with a dual interface and a connection point
// for ICounterSink. Changing Value notifies the sinks on the object's thread.

#include "comtest_idl.h"
#include "platform/com/connection_point.h"
#include "platform/com/object_base.h"
#include "platform/com/type_library.h"

#include <string>

class Counter final : public com::ObjectBase, public ICounter2, public IConnectionPointContainer {
 public:
  Counter();
  ~Counter() override;
  COM_OBJECT_UNKNOWN()
  COM_DISPATCH_IMPL(ICounter2, comtestTypeLib)

  HRESULT finalConstruct() override;
  void* findInterface(REFIID iid) override;

  HRESULT get_Value(LONG* pVal) override;
  HRESULT put_Value(LONG value) override;
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR value) override;
  HRESULT Add(LONG amount, LONG* pVal) override;
  HRESULT Fail() override;
  HRESULT Scaled(double factor, VARIANT flag, double* pVal) override;

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

 private:
  void notify();

  LONG m_value = 0;
  std::wstring m_name;
  com::ConnectionPoint* m_point = nullptr;
};
