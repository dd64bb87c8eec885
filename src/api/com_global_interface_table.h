#pragma once
// The engine's global interface table (the plug-in contract's raxoeng::GlobalInterfaceTable)
// over the process's COM global interface table. comGlobalInterfaceTable() is the table source
// that component plug-ins give their raxoeng::GlobalInterfacePtr.

#include "ds/global_interface_table.h"
#include "pal/smart_ptr.h"

namespace raxoapi {

class ComGlobalInterfaceTable final : public raxoeng::GlobalInterfaceTable {
 public:
  int32_t registerInterface(void* unknown, const GUID& iid, uint32_t& cookie) override;
  int32_t getInterface(uint32_t cookie, const GUID& iid, void** out) override;
  int32_t revokeInterface(uint32_t cookie) override;
};

PAL::SmartPtr<raxoeng::GlobalInterfaceTable> comGlobalInterfaceTable();

}  // namespace raxoapi
