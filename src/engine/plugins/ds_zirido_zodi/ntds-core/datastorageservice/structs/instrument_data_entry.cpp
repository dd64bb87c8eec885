/*
 * Reads an instrument record in its stored order after requiring version 2.2. A read that fails
 * midway leaves the earlier fields new and the later ones as they were.
 */
#include "ntds-core/datastorageservice/structs/instrument_data_entry.h"

#include "ntds-core/datastorageservice/structs/record_streams.h"
#include "zfl/binary_operators.h"

namespace ZDAL::ZFL::GENERIC {

void CInstrumentDataEntry::Read(IBinaryBase& stream)
{
  ReadRecordHead(stream, "CInstrumentDataEntry", CVersionNumber(2, 2));
  for (int32_t& word : words1to3) stream >> word;
  stream >> text1 >> instrumentText;
  ReadDateTimeRecord(stream, dateTime);
  stream >> word4 >> word5 >> byteValue >> text3;
  for (bool& flag : flags) stream >> flag;
  for (int32_t& word : words6to11) stream >> word;
}

}  // namespace ZDAL::ZFL::GENERIC
