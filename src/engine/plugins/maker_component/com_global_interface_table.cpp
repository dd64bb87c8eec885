/*
 * Passes interface table calls on to the standard COM table and hands each HRESULT back unchanged,
 * so callers must check it themselves. A wrapper made by obtain holds its reference to the table
 * for as long as it lives.
 */
#include "com_global_interface_table.h"

#include "platform/com/runtime.h"

namespace raxoeng {

int32_t ComGlobalInterfaceTable::registerInterface(void* unknown, const GUID& iid, uint32_t& cookie) {
    DWORD value = 0;
    // The pointer must really be an IUnknown: a cast from void* neither checks nor adjusts it.
    const HRESULT hr = m_table->RegisterInterfaceInGlobal(static_cast<IUnknown*>(unknown), iid, &value);
    // On failure the caller's cookie keeps its old value.
    if (SUCCEEDED(hr)) cookie = value;
    return hr;
}

int32_t ComGlobalInterfaceTable::getInterface(uint32_t cookie, const GUID& iid, void** out) {
    return m_table->GetInterfaceFromGlobal(cookie, iid, out);
}

int32_t ComGlobalInterfaceTable::revokeInterface(uint32_t cookie) { return m_table->RevokeInterfaceFromGlobal(cookie); }

PAL::SmartPtr<GlobalInterfaceTable> ComGlobalInterfaceTable::obtain() {
    com::ComPtr<IGlobalInterfaceTable> table;
    const HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IGlobalInterfaceTable, table.putVoid());
    // Success without a table object also counts as failure, so a wrapper made here never holds a
    // null table.
    if (FAILED(hr) || !table) return PAL::SmartPtr<GlobalInterfaceTable>();
    return PAL::SmartPtr<GlobalInterfaceTable>(new ComGlobalInterfaceTable(std::move(table)));
}

}  // namespace raxoeng
