/*
 * Fills a user entry from a binary stream, checking the record head first and then taking the
 * fields in their stored order.
 */
#include "ntds-core/datastorageservice/structs/user_entry.h"

#include "ntds-core/datastorageservice/structs/record_streams.h"
#include "zfl/binary_operators.h"

namespace ZDAL::ZFL::GENERIC {

void CUserEntry::Read(IBinaryBase& stream)
{
  ReadRecordHead(stream, "CUserEntry", CVersionNumber(1, 0));
  stream >> userKey[0] >> userKey[1] >> word3 >> userName >> texts[0] >> texts[1];
  for (int32_t& word : words4and5) stream >> word;
}

}  // namespace ZDAL::ZFL::GENERIC
