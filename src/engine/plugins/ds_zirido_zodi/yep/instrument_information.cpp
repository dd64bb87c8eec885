/*
 * Finds the instrument item in an analysis value record and decodes its payload. The item's word
 * count is checked against the record first, and the reader is then confined to those bytes.
 */
#include "yep/instrument_information.h"

#include "yep/instrument_information_exception.h"
#include "zfl/binary_base.h"
#include "zfl/binary_flags_saver.h"
#include "zfl/binary_operators.h"
#include "zfl/binary_reader.h"
#include "zfl/magic_number.h"

namespace ZDAL::AIDA::YEP {

using namespace ZFL::GENERIC;

namespace {

constexpr uint16_t kInstrumentItem = 18;

const CMagicNumber& instrumentMagic()
{
  static const CMagicNumber magic(0xAB03D4E9u, "InstrumentInformationMN");
  return magic;
}

}  // namespace

void InstrumentInformation::Read(IBinaryBase& stream)
{
  ReadMagic(stream, instrumentMagic());
  int32_t version = 0;
  stream >> version;
  if (version != 1) throw CInstrumentInformationException(1, "unable to interpret instrument information data");
  const CBinaryFlagsSaver saver(stream);
  // The 64-bit flag must be cleared as well as the 32-bit one set, while the stream's other flags
  // stay as they are.
  stream.SetFlags((stream.GetFlags() & ~uint32_t{kBinaryStorage64}) | kBinaryStorage32);
  stream >> firstNumber >> secondNumber >> firstText >> secondText >> instrumentName;
}

bool ReadInstrumentInformation(const ValueRecordView& record, InstrumentInformation& out)
{
  ValueItem item;
  if (!record.FindItem(kInstrumentItem, item)) return false;
  const size_t start = static_cast<size_t>(item.data - record.Data());
  const uint32_t count = LoadRecordWord(record.Data(), record.Size(), start + 8);
  const size_t bytes = start + 12;
  // Dividing the remaining bytes avoids overflow from multiplying the count: 100 bytes left allow
  // at most 25 words.
  if (count > (record.Size() - bytes) / 4) ThrowDamagedRecord("instrument information beyond the record");
  CBinaryReader reader(record.Data() + bytes, uint64_t{count} * 4);
  out.Read(reader);
  return true;
}

}  // namespace ZDAL::AIDA::YEP
