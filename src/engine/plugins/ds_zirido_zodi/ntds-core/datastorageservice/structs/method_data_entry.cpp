/*
 * Reads a method record whose two accepted versions differ by a single flag in the middle.
 */
#include "ntds-core/datastorageservice/structs/method_data_entry.h"

#include "ntds-core/datastorageservice/structs/record_streams.h"
#include "zfl/binary_operators.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::ZFL::GENERIC {

void CMethodDataEntry::Read(IBinaryBase& stream)
{
  const CVersionNumber version = ReadRecordHead(stream, "CMethodDataEntry");
  const bool version31 = version == CVersionNumber(3, 1);
  // Checked before the first field is read, so a wrong version leaves the object unchanged.
  if (!version31 && !(version == CVersionNumber(3, 0)))
    throw CZflSuppException(25, "Found illegal magic number while reading MethodDataEntryFound",
                            "DMgrDataStructMethod", 151);
  for (int32_t& word : words1to3) stream >> word;
  stream >> text1 >> methodName;
  ReadDateTimeRecord(stream, dateTime);
  for (int32_t& word : words4to7) stream >> word;
  stream >> text3 >> word8;
  for (bool& flag : flags1to3) stream >> flag;
  // Cleared first because a 3.0 record has no such flag, and an object read into twice would
  // otherwise keep the value of an earlier 3.1 record.
  flag4 = false;
  if (version31) stream >> flag4;
  stream >> flag5;
  for (int32_t& word : words9to14) stream >> word;
}

}  // namespace ZDAL::ZFL::GENERIC
