#pragma once
// The process's global interface table of the COM layer behind the plug-ins' own
// GlobalInterfaceTable contract, and the table source that GlobalInterfacePtr calls for each
// operation: it obtains the standard table object (in-process) and releases it afterwards.

#include "ds/global_interface_table.h"
#include "pal/smart_ptr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/interfaces.h"

namespace raxoeng {

class ComGlobalInterfaceTable : public GlobalInterfaceTable {
public:
    explicit ComGlobalInterfaceTable(com::ComPtr<IGlobalInterfaceTable> table) : m_table(std::move(table)) {}
    int32_t registerInterface(void* unknown, const GUID& iid, uint32_t& cookie) override;
    int32_t getInterface(uint32_t cookie, const GUID& iid, void** out) override;
    int32_t revokeInterface(uint32_t cookie) override;

    // The table source for GlobalInterfacePtr: empty when the table object cannot be made.
    static PAL::SmartPtr<GlobalInterfaceTable> obtain();

private:
    com::ComPtr<IGlobalInterfaceTable> m_table;
};

}  // namespace raxoeng
