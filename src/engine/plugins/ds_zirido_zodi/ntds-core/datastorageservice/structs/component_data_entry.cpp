/*
 * Reads a component record field by field once its head is accepted; the code tells fields apart
 * by position alone, so the reads must keep the stored order.
 */
#include "ntds-core/datastorageservice/structs/component_data_entry.h"

#include "ntds-core/datastorageservice/structs/record_streams.h"
#include "zfl/binary_operators.h"

namespace ZDAL::ZFL::GENERIC {

void CComponentDataEntry::Read(IBinaryBase& stream)
{
  ReadRecordHead(stream, "CComponentDataEntry", CVersionNumber(3, 0));
  for (int32_t& word : words1to4) stream >> word;
  stream >> text1;
  for (int32_t& word : words5to8) stream >> word;
  stream >> text2 >> text3 >> versionText >> text5;
}

}  // namespace ZDAL::ZFL::GENERIC
