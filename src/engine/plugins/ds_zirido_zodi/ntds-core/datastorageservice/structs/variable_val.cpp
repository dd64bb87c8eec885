/*
 * Reads a typed value whose type number decides whether four raw bytes follow in the stream or
 * none.
 */
#include "ntds-core/datastorageservice/structs/variable_val.h"

#include "ntds-core/datastorageservice/structs/record_streams.h"
#include "zfl/binary_operators.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::ZFL::GENERIC {

void CVariableVal::Read(IBinaryBase& stream)
{
  ReadRecordHead(stream, "CVariableVal", CVersionNumber(1, 1));
  stream >> type;
  switch (type) {
  case 1:
  case 2:
  case 3:
    stream.Read(value, sizeof value);
    return;
  // Type 5 has no bytes in the stream, so value keeps what it held before.
  case 5:
    return;
  default:
    throw CZflSuppException(1, "Trying to read a CVariableVal of type INVALID");
  }
}

}  // namespace ZDAL::ZFL::GENERIC
