/*
 * Keeps both monitors in one composite that is created on demand, with the `log` flag choosing
 * which of its two properties a call reaches.
 */
#include "monitor_slots.h"

#include "monitor_argument.h"
#include "platform/com/runtime.h"

namespace raxoapi {

HRESULT MonitorSlots::get(bool log, IMonitor** pVal) const {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  if (!m_monitors) return S_OK;
  return log ? m_monitors->get_LogMonitor(pVal) : m_monitors->get_ProgressMonitor(pVal);
}

HRESULT MonitorSlots::put(bool log, IMonitor* newVal) {
  if (!m_monitors) {
    const HRESULT hr = CoCreateInstance(CLSID_CompositeMonitor, nullptr, CLSCTX_ALL, IID_ICompositeMonitor,
                                        m_monitors.putVoid());
    // Creation does not depend on newVal, so a first put of null also leaves a composite behind.
    if (FAILED(hr)) return hr;
  }
  return log ? m_monitors->putref_LogMonitor(newVal) : m_monitors->putref_ProgressMonitor(newVal);
}

// The raxoapi:: prefix is needed: inside the class the plain name finds this member, not the free
// function.
PAL::SmartPtr<PAL::EventSocket> MonitorSlots::logSocket() const { return raxoapi::logSocket(m_monitors.get()); }

PAL::SmartPtr<PAL::EventSocket> MonitorSlots::progressSocket() const {
  return raxoapi::progressSocket(m_monitors.get());
}

}  // namespace raxoapi
