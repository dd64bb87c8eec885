#include "yep/checked_block.h"

#include "ntds-core/datastorageservice/structs/dss_exception.h"
#include "ntds-core/datastorageservice/yellop/yellop_format.h"

namespace ZDAL::AIDA::YEP {

Yellop::DataBlock ReadCheckedBlock(Yellop::CYellop& container, uint32_t id)
{
  Yellop::DataBlock block = container.ReadDataBlock(id);
  if (!block.checksumOk)
    throw ZFL::GENERIC::CDSSException(Yellop::kErrorPayload, "checksum mismatch of block " + std::to_string(id),
                                      container.Path());
  return block;
}

}  // namespace ZDAL::AIDA::YEP
