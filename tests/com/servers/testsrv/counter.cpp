/*
 * Keeps a number and a name, and tells the connected sinks when the number is set or added to.
 * Sinks connect through the one connection point, which finalConstruct creates and the destructor
 * releases; notify uses it unchecked, so construction must have succeeded before the value
 * changes.
 */
#include "counter.h"

#include "module.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"

Counter::Counter() : ObjectBase(&testModule()) {}

// The pointer is still null if finalConstruct failed or never ran.
Counter::~Counter() {
  if (m_point != nullptr) m_point->Release();
}

HRESULT Counter::finalConstruct() {
  return com::ConnectionPoint::create(this, IID_ICounterSink, &m_point);
}

// The result travels as void*, so each cast must already select the base whose method table
// belongs to the requested interface.
void* Counter::findInterface(REFIID iid) {
  if (iid == IID_ICounter2 || iid == IID_ICounter || iid == IID_IDispatch) return static_cast<ICounter2*>(this);
  if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  return nullptr;
}

HRESULT Counter::get_Value(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = m_value;
  return S_OK;
}

HRESULT Counter::put_Value(LONG value) {
  m_value = value;
  notify();
  return S_OK;
}

HRESULT Counter::get_Name(BSTR* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = com::allocBstr(m_name);
  return S_OK;
}

HRESULT Counter::put_Name(BSTR value) {
  m_name = com::bstrText(value);
  return S_OK;
}

HRESULT Counter::Add(LONG amount, LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  m_value += amount;
  *pVal = m_value;
  // Runs after *pVal is stored, so a sink that changes the counter again doesn't alter this call's
  // result.
  notify();
  return S_OK;
}

HRESULT Counter::Fail() {
  com::recordErrorInfo(IID_ICounter, L"HalvornTest.Counter.1", L"counter failed");
  return E_FAIL;
}

HRESULT Counter::Scaled(double factor, VARIANT flag, double* pVal) {
  if (pVal == nullptr) return E_POINTER;
  // Only the presence of flag counts, not its value: with value 4 and factor 1.5 the result is 6.0
  // without it and 6.5 even for a false flag.
  const bool missing = flag.vt == VT_ERROR && flag.scode == DISP_E_PARAMNOTFOUND;
  *pVal = m_value * factor + (missing ? 0.0 : 0.5);
  return S_OK;
}

HRESULT Counter::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points != nullptr) *points = nullptr;
  return E_NOTIMPL;
}

HRESULT Counter::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  return com::findConnectionPoint({m_point}, iid, point);
}

// Drops the reference that came with each sink once it has been called. m_value is read anew for
// each sink, so a change made inside OnChanged reaches the later ones.
void Counter::notify() {
  for (IUnknown* sink : m_point->sinks()) {
    static_cast<ICounterSink*>(sink)->OnChanged(m_value);
    sink->Release();
  }
}
