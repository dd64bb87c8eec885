#pragma once

// Stream forms shared by the stored records of the data-storage layer: the record head
// (class-name magic and version), the "CDateTime" and "CDateTimeTZI" forms of a date-time and
// the "CStringArray" form of a text list.

#include <string>
#include <vector>

#include "zfl/date_time.h"
#include "zfl/i_binary_base.h"
#include "zfl/magic_number.h"
#include "zfl/version_number.h"

namespace ZDAL::ZFL::GENERIC {

// The magic number of a record class, registered under its name on first use.
const CMagicNumber& RecordMagic(const std::string& className);

// Checks the magic of `className` (code 25) and reads the version into an unset version.
CVersionNumber ReadRecordHead(IBinaryBase& stream, const std::string& className);
// Checks the magic of `className` and requires `expected` as version (code 32).
void ReadRecordHead(IBinaryBase& stream, const std::string& className, const CVersionNumber& expected);

// The "CDateTime" form, version 1.0, then milliseconds of the minute, minute, hour, day,
// month and year. All-zero fields read as the empty date-time; other out-of-range fields are
// code 49.
void ReadDateTimeRecord(IBinaryBase& stream, DateTime& out);
// The "CDateTimeTZI" form, version 1.0: a "CDateTime" form, a presence flag and the UTC offset
// in minutes.
void ReadDateTimeTziRecord(IBinaryBase& stream, DateTime& out);

// The "CStringArray" form (magic 0xBFA00003): a count and that many texts. A count that the
// remaining bytes cannot hold is a short read (code 21) before anything is allocated.
void ReadStringArray(IBinaryBase& stream, std::vector<std::string>& out);

}  // namespace ZDAL::ZFL::GENERIC
