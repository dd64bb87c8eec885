/*
 * Puts a checksum test between the container and its callers, so a block is returned only if it
 * passed.
 */
#include "yep/checked_block.h"

#include "ntds-core/datastorageservice/structs/dss_exception.h"
#include "ntds-core/datastorageservice/yellop/yellop_format.h"

namespace ZDAL::AIDA::YEP {

namespace {

// Shared by both readers so that they fail alike; the message carries the block id and the
// exception the container's path.
Yellop::DataBlock checked(Yellop::DataBlock block, const Yellop::CYellop& container, uint32_t id)
{
  if (!block.checksumOk)
    throw ZFL::GENERIC::CDSSException(Yellop::kErrorPayload, "checksum mismatch of block " + std::to_string(id),
                                      container.Path());
  return block;
}

}  // namespace

Yellop::DataBlock ReadCheckedBlock(Yellop::CYellop& container, uint32_t id)
{
  return checked(container.ReadDataBlock(id), container, id);
}

Yellop::DataBlock ReadCheckedBlockHeader(Yellop::CYellop& container, uint32_t id)
{
  return checked(container.ReadDataBlockHeader(id), container, id);
}

}  // namespace ZDAL::AIDA::YEP
