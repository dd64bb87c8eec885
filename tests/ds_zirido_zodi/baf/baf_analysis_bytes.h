#pragma once

// Byte builders for whole BAF analyses, written from the block layouts: the data file with
// its header, identification, blocks and in-file index, container index entries, the
// quick-information records and the quick-information table.

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "aida/i_serializable_data.h"
#include "baf_test_bytes.h"
#include "zfl/o_heap_binary.h"

namespace baf_test {

inline std::string F32(float value)
{
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return U32(bits);
}
inline std::string F64(double value)
{
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return U64(bits);
}
inline std::string Zeros(size_t count) { return std::string(count, '\0'); }

// The GUID bytes of Identification(): 0x10, 0x11, ...
inline std::string AnalysisGuid()
{
  std::string guid;
  for (int i = 0; i < 16; ++i) guid.push_back(static_cast<char>(0x10 + i));
  return guid;
}

// The analysis identification with its GUID and byte 74.
inline std::string DataIdentification(const std::string& guid = AnalysisGuid(), uint8_t byte74 = 1)
{
  return Block(0x4001, Zeros(48) + guid + std::string(1, '\1') + std::string(1, '\1') +
                           std::string(1, static_cast<char>(byte74)) + std::string(1, '\1'));
}

// A container index entry (the payload of one framed record).
inline std::string IndexEntry(uint16_t type, uint32_t identifier, uint64_t position)
{
  return U16(type) + U16(0) + U32(0) + U32(identifier) + U32(0) + U64(position);
}

// A container index file: header record, one framed record per entry, end identifier.
inline std::string IndexFile(const std::vector<std::string>& entries, bool finished = true,
                             const std::string& guid = AnalysisGuid())
{
  std::string records = Framed(Block(0x7002, U32(42) + Zeros(6)));
  for (const std::string& entry : entries) records += Framed(entry);
  return Framed(FileHeader(0x7001)) + Framed(DataIdentification(guid)) + records + (finished ? EndIdentifier() : "");
}

// A quick-info record: the fixed fields given, the parent masses behind the fixed part,
// then `calibration` (a reference-form record) with its IDs.
struct QuickInfo {
  int64_t ticks = 0;
  int32_t version5 = 0;
  int32_t number = 0;
  uint32_t flags = 0;
  float range[2] = {-1.0f, -1.0f};
  float values[3] = {-1.0f, -1.0f, -1.0f};
  uint8_t polarity = 255, column6 = 255, msLevel = 0, scanMode = 255;
  float fifth = -1.0f;
  std::vector<float> parentMasses;
  bool listOffset = true;
  uint16_t calibratorId = 0xFFFF, extensionId = 0xFFFF;
  std::string calibration;

  std::string Bytes() const
  {
    std::string list;
    for (float mass : parentMasses) list += F32(mass);
    const size_t size = 60 + list.size() + calibration.size();
    const uint16_t listAt = listOffset && !list.empty() ? 60 : 0;
    const uint16_t calibrationAt = calibration.empty() ? 0 : static_cast<uint16_t>(60 + list.size());
    return U16(static_cast<uint16_t>(size)) + U16(listAt) + U16(calibrationAt) + U16(0) + U64(static_cast<uint64_t>(ticks)) +
           U32(static_cast<uint32_t>(version5)) + U32(static_cast<uint32_t>(number)) + U32(flags) + F32(range[0]) +
           F32(range[1]) + F32(values[0]) + F32(values[1]) + F32(values[2]) + std::string(1, static_cast<char>(polarity)) +
           std::string(1, static_cast<char>(column6)) + std::string(1, static_cast<char>(msLevel)) +
           std::string(1, static_cast<char>(scanMode)) + F32(fifth) + U16(calibratorId) + U16(extensionId) + list +
           calibration;
  }
};

// The reference-form Esquire calibration (ID 4129): five doubles and four key bytes.
inline std::string EsquireReference(double c0, double c1, double c2, double firstIndex, double pointsPerUnit)
{
  return F64(c0) + F64(c1) + F64(c2) + F64(firstIndex) + F64(pointsPerUnit) + std::string(4, '\xFE');
}

// The bytes an object serialises itself to.
inline std::string Serialised(const ZDAL::AIDA::ISerializableData& data)
{
  ZDAL::ZFL::GENERIC::OHeapBinary stream;
  data.Serialize(stream);
  return std::string(reinterpret_cast<const char*>(stream.Bytes().data()), stream.GetSize());
}

// A data item of the quick-information table: 24-byte head with the type GUID, then data.
inline std::string DataItem(const GUID& type, const std::string& data)
{
  std::string guid(16, '\0');
  std::memcpy(&guid[0], &type, 16);
  return U16(static_cast<uint16_t>(24 + data.size())) + U16(24) + U32(0) + guid + data;
}

// The payload of one spectrum of the quick-information table.
inline std::string TablePayload(const QuickInfo& info, const std::vector<std::string>& items = {})
{
  const std::string record = info.Bytes();
  std::string itemBytes;
  for (const std::string& item : items) itemBytes += item;
  const uint16_t itemsAt = items.empty() ? 0 : static_cast<uint16_t>(12 + record.size());
  return U32(static_cast<uint32_t>(12 + record.size() + itemBytes.size())) + U16(12) + U16(0) + U16(itemsAt) +
         U16(static_cast<uint16_t>(items.size())) + record + itemBytes;
}

// The quick-information table file: 0x7004 record, then one framed record per payload.
inline std::string TableFile(const std::vector<std::string>& payloads, bool finished = true)
{
  std::string records = Framed(Block(0x7004, Zeros(12)));
  for (const std::string& payload : payloads) records += Framed(payload);
  return CompanionFile(0x7003, records, finished);
}

// The data file under construction: header (0x0009) and identification, then blocks
// appended; Header() patches the three positions of the header.
class DataFile {
public:
  explicit DataFile(const std::string& identification = DataIdentification())
      : m_bytes(Block(0x0009, U32(0xBFA00005u) + U64(0) + U64(0) + U64(0)) + identification)
  {
  }
  uint64_t Append(const std::string& bytes)
  {
    const uint64_t position = m_bytes.size();
    m_bytes += bytes;
    return position;
  }
  void Header(uint64_t meta, uint64_t quickInfo, uint64_t index)
  {
    const std::string fields = U64(meta) + U64(quickInfo) + U64(index);
    m_bytes.replace(12, 24, fields);
  }
  // Zero bytes up to `length`, so that identifiers up to length / 40 are plausible.
  void PadTo(size_t length)
  {
    if (m_bytes.size() < length) m_bytes.resize(length, '\0');
  }
  const std::string& Bytes() const { return m_bytes; }

private:
  std::string m_bytes;
};

// A meta information block (0x3001): +20 `value20`, +32 the tick length, acquired
// 2005-03-07 15:04:05.250 (UTC) at offset +60 min (month 0 makes the date invalid), name
// "Run", and `nested` blocks behind the name.
inline std::string MetaInfoBlock(uint32_t value20 = 0, uint32_t tickLength = 100, const std::string& nested = "",
                                 uint8_t month = 3)
{
  const std::string fixed = U32(0xBFA00005u) + U32(60) + U32(nested.empty() ? 0 : 64) + U32(value20) + U16(4) +
                            U16(0) + U32(11) + U32(tickLength) + U64(5) + U32(6) + std::string(1, '\7') +
                            std::string(1, static_cast<char>(month)) + U16(2005) + U16(60) + U16(250) +
                            std::string(1, '\5') + std::string(1, '\4') + std::string(1, '\17') + std::string(1, '\0');
  return Block(0x3001, fixed + std::string("Run\0", 4) + nested);
}

// The quick-information block (0x0008) holding `records`.
inline std::string QuickInfoBlock(const std::vector<std::string>& records)
{
  std::string body = U16(20) + Zeros(6) + U32(static_cast<uint32_t>(records.size()));
  for (const std::string& record : records) body += record;
  return Block(0x0008, body);
}

// The in-file index (0x000A) with its six tables of {identifier, position} behind the block.
inline std::string InFileIndex(const std::vector<std::vector<std::pair<uint32_t, uint64_t>>>& tables)
{
  std::string pairs, entries;
  uint32_t offset = 64;
  for (size_t i = 0; i < 6; ++i) {
    const auto& table = i < tables.size() ? tables[i] : std::vector<std::pair<uint32_t, uint64_t>>{};
    pairs += U32(static_cast<uint32_t>(table.size())) + U32(table.empty() ? 0 : offset);
    for (const auto& entry : table) entries += U32(entry.first) + U64(entry.second);
    offset += static_cast<uint32_t>(table.size() * 12);
  }
  return Block(0x000A, pairs + Zeros(8) + entries);
}

}  // namespace baf_test

namespace baf_test {

inline std::string Byte(uint8_t value) { return std::string(1, static_cast<char>(value)); }

// A value table (0x0001) of {key, 8 value bytes} entries.
inline std::string ValueTable(const std::vector<std::pair<uint16_t, std::string>>& entries)
{
  std::string body = U32(16) + U16(static_cast<uint16_t>(entries.size())) + U16(0);
  for (const auto& entry : entries) body += U16(entry.first) + (entry.second + Zeros(8)).substr(0, 8);
  return Block(0x0001, body);
}

// A typed integer list record {size, key, count, array flag, 0, values}.
inline std::string IntRecord(uint16_t key, uint8_t arrayFlag, const std::vector<int32_t>& values)
{
  std::string bytes;
  for (int32_t value : values) bytes += U32(static_cast<uint32_t>(value));
  return U16(static_cast<uint16_t>(8 + bytes.size())) + U16(key) + U16(static_cast<uint16_t>(values.size())) +
         Byte(arrayFlag) + Byte(0) + bytes;
}

// A typed table of `type` holding `records`; extended types carry the key bytes (first,
// second, MS level, third) at +16.
inline std::string TypedTable(uint16_t type, const std::vector<std::string>& records, const std::string& keyBytes = "")
{
  const uint32_t fixed = keyBytes.empty() ? 16 : 20;
  std::string body = U32(fixed) + U16(static_cast<uint16_t>(records.size())) + U16(0) + keyBytes;
  for (const std::string& record : records) body += record;
  return Block(type, body);
}

// A calibration block (0x0006) with a plain Esquire record, or none (ID 0xFFFF).
inline std::string EsquireCalibration(double c0, double c1, double c2, double firstIndex, double pointsPerUnit)
{
  return Block(0x0006, U32(0) + U16(4097) + U16(0) + F64(c0) + F64(c1) + F64(c2) + F64(firstIndex) + F64(pointsPerUnit));
}

// The parent masses (0x0005).
inline std::string ParentMasses(const std::vector<float>& masses)
{
  std::string values;
  for (float mass : masses) values += F32(mass);
  return Block(0x0005, U32(16) + Byte(static_cast<uint8_t>(masses.size())) + Zeros(3) + values);
}

// A spectrum condition (0x2002) with its nested blocks.
inline std::string SpectrumCondition(uint32_t keyA, uint32_t keyB, const std::string& nested = "",
                                     const std::string& codes = "\x01\x02\x03")
{
  return Block(0x2002, U32(nested.empty() ? 0 : 40) + U32(keyA) + U32(keyB) + U32(3) + U64(0x1122334455667788ull) +
                           codes + Byte(0) + F32(2.5f) + nested);
}

// A segment condition (0x2001) with its nested blocks.
inline std::string SegmentCondition(uint32_t key, const std::string& nested = "")
{
  return Block(0x2001, U32(nested.empty() ? 0 : 20) + U32(0) + U32(key) + nested);
}

// A profile spectrum (0x1001): values of `type` as stored bytes.
inline std::string ProfileSpectrum(uint32_t key, uint32_t blockNumber, uint8_t type, uint8_t elementSize,
                                   uint8_t compressedType, uint32_t count, const std::string& values,
                                   float minimum = -1.0f, float maximum = -1.0f, float total = -1.0f,
                                   uint32_t auxiliary = 0)
{
  return Block(0x1001, U32(44) + U32(key) + U32(blockNumber) + Byte(type) + Byte(elementSize) + Byte(compressedType) +
                           Byte(0) + U32(count) + U32(auxiliary) + F32(minimum) + F32(maximum) + F32(total) + values);
}

// A line spectrum (0x1002) with a peak record of form 1 (floats) or 2 (doubles); arrays that
// are empty get offset 0.
inline std::string LineSpectrum(uint32_t key, uint32_t blockNumber, uint8_t form,
                                const std::vector<std::vector<double>>& arrays = {}, uint32_t codeWord = 255)
{
  std::string record;
  if (form == 1 || form == 2) {
    const uint32_t head = form == 1 ? 40 : 44;
    uint32_t count = 0;
    for (const auto& array : arrays) count = std::max<uint32_t>(count, static_cast<uint32_t>(array.size()));
    std::string offsets, values;
    uint32_t at = head;
    for (size_t i = 0; i < 6; ++i) {
      const std::vector<double> array = i < arrays.size() ? arrays[i] : std::vector<double>{};
      offsets += U32(array.empty() ? 0 : at);
      for (double value : array) values += form == 1 ? F32(static_cast<float>(value)) : F64(value);
      at += static_cast<uint32_t>(array.size() * (form == 1 ? 4 : 8));
    }
    record = U32(count) + offsets + Zeros(8) + (form == 1 ? F32(-1.0f) : F64(-1.0)) + values;
  }
  return Block(0x1002, U32(52) + U32(key) + U32(blockNumber) + Byte(form) + Zeros(3) + U32(0) + U32(codeWord) +
                           F32(-1.0f) + F32(-1.0f) + F32(3.0f) + F32(9.0f) + F32(-1.0f) + record);
}

// A spectrum extension (0x4004) with entries {GUID bytes, data}.
inline std::string SpectrumExtension(uint32_t key, uint32_t blockNumber,
                                     const std::vector<std::pair<std::string, std::string>>& entries)
{
  std::string body = U16(28) + U16(0) + U16(0x2002) + U16(0) + U32(key) + U32(blockNumber) +
                     U32(static_cast<uint32_t>(entries.size()));
  for (const auto& entry : entries)
    body += U16(static_cast<uint16_t>(24 + entry.second.size())) + U16(24) + U32(0) + entry.first + entry.second;
  return Block(0x4004, body);
}

}  // namespace baf_test
