/*
 * Holds the reading steps that stored records share. A record starts with a magic number derived
 * from its class name and then a version; the date-time forms build on that head, the second
 * nesting the first, while a text list has a fixed magic and no version. Results reach the
 * caller's object only after all their parts have been read.
 */
#include "ntds-core/datastorageservice/structs/record_streams.h"

#include <map>
#include <mutex>

#include "zfl/binary_operators.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

constexpr uint32_t kStringArrayMagic = 0xBFA00003;
// The least a stored text takes: its count.
constexpr uint64_t kSmallestText = 4;

const CMagicNumber& stringArrayMagic()
{
  static const CMagicNumber magic(kStringArrayMagic, "CStringArray");
  return magic;
}

DateTimeValue readDateTimeValue(IBinaryBase& stream)
{
  uint16_t msOfMinute = 0;
  uint8_t minute = 0;
  uint8_t hour = 0;
  uint8_t day = 0;
  uint8_t month = 0;
  uint16_t year = 0;
  stream >> msOfMinute >> minute >> hour >> day >> month >> year;
  // Tested before construction, because a month and day of zero would otherwise be refused as out
  // of range.
  if (msOfMinute == 0 && minute == 0 && hour == 0 && day == 0 && month == 0 && year == 0) return DateTimeValue();
  // One stored number carries seconds and milliseconds: 12345 becomes 12 s and 345 ms. A value of
  // 61000 gives 61 s, which is left to the constructor to refuse.
  return DateTimeValue(year, month, day, hour, minute, msOfMinute / 1000, msOfMinute % 1000);
}

}  // namespace

const CMagicNumber& RecordMagic(const std::string& className)
{
  static std::mutex lock;
  static std::map<std::string, CMagicNumber> magics;
  // Guards the lookup and the insertion together, so that threads asking for the same new name
  // create one entry.
  const std::lock_guard<std::mutex> guard(lock);
  auto found = magics.find(className);
  if (found == magics.end()) found = magics.emplace(className, CMagicNumber(className)).first;
  // The reference outlives the lock: a map does not move its elements on insertion, and none is
  // erased here.
  return found->second;
}

CVersionNumber ReadRecordHead(IBinaryBase& stream, const std::string& className)
{
  ReadMagic(stream, RecordMagic(className));
  CVersionNumber version;
  stream >> version;
  return version;
}

void ReadRecordHead(IBinaryBase& stream, const std::string& className, const CVersionNumber& expected)
{
  ReadMagic(stream, RecordMagic(className));
  ReadExpected(stream, expected);
}

void ReadDateTimeRecord(IBinaryBase& stream, DateTime& out)
{
  ReadRecordHead(stream, "CDateTime", CVersionNumber(1, 0));
  out = DateTime(readDateTimeValue(stream));
}

void ReadDateTimeTziRecord(IBinaryBase& stream, DateTime& out)
{
  ReadRecordHead(stream, "CDateTimeTZI", CVersionNumber(1, 0));
  DateTime value;
  ReadDateTimeRecord(stream, value);
  bool hasOffset = false;
  int16_t offset = 0;
  // The offset is read even when the flag is false, which keeps the stream at the right place for
  // what follows.
  stream >> hasOffset >> offset;
  out = hasOffset ? DateTime(value.Value(), offset) : value;
}

void ReadStringArray(IBinaryBase& stream, std::vector<std::string>& out)
{
  ReadMagic(stream, stringArrayMagic());
  const uint32_t count = ReadCount(stream);
  // The product is 64 bits wide, so even a count of 0xFFFFFFFF does not wrap and pass as small.
  CheckBytesLeft(stream, count * kSmallestText);
  // Filled aside, so a failure midway leaves the caller's list as it was.
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < count; ++i) {
    std::string text;
    stream >> text;
    texts.push_back(std::move(text));
  }
  out = std::move(texts);
}

}  // namespace ZDAL::ZFL::GENERIC
