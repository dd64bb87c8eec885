/*
 * Reads a sample record in either of two layouts, the later one having extra fields at two places.
 */
#include "ntds-core/datastorageservice/structs/sample_data_entry.h"

#include "ntds-core/datastorageservice/structs/record_streams.h"
#include "zfl/binary_operators.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::ZFL::GENERIC {

void CSampleDataEntry::Read(IBinaryBase& stream)
{
  const CVersionNumber version = ReadRecordHead(stream, "CSampleDataEntry");
  const bool withExtras = version == CVersionNumber(2, 1);
  if (!withExtras && !(version == CVersionNumber(2, 0)))
    throw CZflSuppException(25, "Found illegal magic number while reading SampleDataEntry", "DMgrDataStructSamples",
                            103);
  stream >> idWord1 >> idWord2 >> sampleName;
  // The extras are reset for both versions, so reading a 2.0 record into a used object leaves no
  // values from an earlier one.
  dateTime = DateTime();
  text2.clear();
  if (withExtras) {
    ReadDateTimeRecord(stream, dateTime);
    stream >> text2;
  }
  stream >> word3 >> word4;
  // In a 2.0 record word 9 directly follows word 4, so these four are set without reading.
  for (int32_t& word : words5to8) word = -1;
  if (withExtras)
    for (int32_t& word : words5to8) stream >> word;
  stream >> word9 >> word10;
}

}  // namespace ZDAL::ZFL::GENERIC
