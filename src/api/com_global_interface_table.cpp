/*
 * Forwards the engine's interface table calls to the process-wide COM table and returns its
 * HRESULTs unchanged as int32_t.
 */
#include "com_global_interface_table.h"

#include "platform/com/global_interface_table.h"

namespace raxoapi {

int32_t ComGlobalInterfaceTable::registerInterface(void* unknown, const GUID& iid, uint32_t& cookie) {
  DWORD value = 0;
  const HRESULT hr =
      com::GlobalInterfaceTable::instance()->RegisterInterfaceInGlobal(static_cast<IUnknown*>(unknown), iid, &value);
  // On failure the caller's cookie keeps its former value.
  if (SUCCEEDED(hr)) cookie = value;
  return hr;
}

int32_t ComGlobalInterfaceTable::getInterface(uint32_t cookie, const GUID& iid, void** out) {
  return com::GlobalInterfaceTable::instance()->GetInterfaceFromGlobal(cookie, iid, out);
}

int32_t ComGlobalInterfaceTable::revokeInterface(uint32_t cookie) {
  return com::GlobalInterfaceTable::instance()->RevokeInterfaceFromGlobal(cookie);
}

PAL::SmartPtr<raxoeng::GlobalInterfaceTable> comGlobalInterfaceTable() {
  // Built on the first call, with thread-safe initialisation, and then shared by later callers.
  static const PAL::SmartPtr<raxoeng::GlobalInterfaceTable> table(new ComGlobalInterfaceTable());
  return table;
}

}  // namespace raxoapi
