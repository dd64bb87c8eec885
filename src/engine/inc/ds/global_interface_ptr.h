#pragma once
// One interface of a maker's component kept in the global interface table, by cookie
// (0 = none). The table is obtained for each call through the given source function,
// which the COM layer supplies; without a table every call fails with the result of
// kNoTable and the cookie stays as it was.

#include <cstdint>

#include "ds/global_interface_table.h"
#include "pal/smart_ptr.h"

namespace raxoeng {

class GlobalInterfacePtr {
public:
    using TableSource = PAL::SmartPtr<GlobalInterfaceTable> (*)();
    static constexpr int32_t kNoTable = static_cast<int32_t>(0x80040154u);  // class not registered

    GlobalInterfacePtr(const GUID& iid, TableSource source) : m_iid(iid), m_source(source) {}
    GlobalInterfacePtr(const GlobalInterfacePtr&) = delete;
    GlobalInterfacePtr& operator=(const GlobalInterfacePtr&) = delete;

    // Revokes the cookie held so far, registers the pointer and keeps the new cookie.
    int32_t attach(void* unknown) {
        revoke();
        const auto table = m_source();
        if (!table) return kNoTable;
        uint32_t cookie = 0;
        const int32_t hr = table->registerInterface(unknown, m_iid, cookie);
        if (hr >= 0) m_cookie = cookie;
        return hr;
    }
    // Fetches the registered interface for the calling thread.
    int32_t copyTo(void** out) const {
        const auto table = m_source();
        if (!table) return kNoTable;
        return table->getInterface(m_cookie, m_iid, out);
    }
    // Revokes the held cookie (nothing without one); the cookie becomes 0 on success.
    int32_t revoke() {
        if (m_cookie == 0) return 0;
        const auto table = m_source();
        if (!table) return kNoTable;
        const int32_t hr = table->revokeInterface(m_cookie);
        if (hr >= 0) m_cookie = 0;
        return hr;
    }
    uint32_t cookie() const { return m_cookie; }

private:
    GUID m_iid;
    TableSource m_source;
    uint32_t m_cookie = 0;
};

}  // namespace raxoeng
