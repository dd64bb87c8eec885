/*
 * Reads a registration record, two numbers and four texts, in stored order after requiring version
 * 1.0.
 */
#include "ntds-core/datastorageservice/structs/registration_entry.h"

#include "ntds-core/datastorageservice/structs/record_streams.h"
#include "zfl/binary_operators.h"

namespace ZDAL::ZFL::GENERIC {

void CRegistrationEntry::Read(IBinaryBase& stream)
{
  ReadRecordHead(stream, "CRegistrationEntry", CVersionNumber(1, 0));
  stream >> word1 >> word2;
  for (std::string& text : texts) stream >> text;
}

}  // namespace ZDAL::ZFL::GENERIC
