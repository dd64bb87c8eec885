/*
 * Loads the spectrum headers of an analysis and decodes them into AIDAQuickInfo entries.
 * LoadHeaderList fetches one summary buffer, DecodeHeaderList splits it into stored headers, and
 * ReadStoredHeader decodes each of them. The layout of a header depends on the version word, which
 * comes from the analysis value record and not from the summary. The analysis entry must already
 * be read, since its words key the summary.
 */
#include "yep/yep_header_list.h"

#include <cstring>

#include "ntds-core/datastorageservice/yellop/yellop.h"
#include "yep/module_blocks.h"
#include "yep/yep_analysis_records.h"
#include "zfl/binary_operators.h"
#include "zfl/binary_reader.h"

namespace ZDAL::AIDA::YEP {

using namespace ZFL::GENERIC;
using Yellop::SearchKey;

namespace {

constexpr uint32_t kVersionBase = 0xBFA00000;
constexpr uint32_t kSummaryType = 316;
constexpr uint32_t kOldSummaryType = 32;
constexpr double kTickSeconds = 0.000064;
// The least a stored header buffer takes in the list: its count.
constexpr uint64_t kSmallestBuffer = 4;

double readFloat(IBinaryBase& stream)
{
  float value = 0;
  stream >> value;
  return value;
}

// Every complete group of 4 bytes as a float, when the buffer holds more than 3 bytes.
std::vector<double> floatsOf(const CBinary& buffer)
{
  std::vector<double> values;
  const std::vector<uint8_t>& bytes = buffer.Bytes();
  if (bytes.size() <= 3) return values;
  values.reserve(bytes.size() / 4);
  // Trailing bytes that do not fill a group are dropped: 10 bytes give 2 values.
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    float value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    values.push_back(value);
  }
  return values;
}

}  // namespace

bool RecordVersionAtLeast(uint32_t versionWord, int version)
{
  // Words near the base are negative as signed values and still sort by version: 0xBFA00003 passes
  // for version 2 and fails for 4. An unsigned comparison would put the word 0 below every version
  // instead of above.
  return static_cast<int32_t>(versionWord) >= static_cast<int32_t>(kVersionBase + static_cast<uint32_t>(version));
}

AIDAQuickInfo ReadStoredHeader(const CBinary& stored, uint32_t versionWord, int32_t index)
{
  // The fields are read strictly in sequence, so each version test decides where later fields
  // begin. Reordering the reads would shift everything after them.
  const bool v2 = RecordVersionAtLeast(versionWord, 2);
  const bool v3 = RecordVersionAtLeast(versionWord, 3);
  const bool v4 = RecordVersionAtLeast(versionWord, 4);
  const bool v5 = RecordVersionAtLeast(versionWord, 5);
  CBinaryReader reader(stored.Bytes().data(), stored.GetSize());
  AIDAQuickInfo info;
  uint32_t time32 = 0;
  reader >> time32;
  info.totalIonCurrent = readFloat(reader);
  int32_t storedNumber = 0;
  if (v2) {
    reader >> storedNumber;
    info.lowMass = readFloat(reader);
    info.highMass = readFloat(reader);
    info.value3 = readFloat(reader);
    info.value4 = readFloat(reader);
  }
  // An exact match, because later versions do not have this word at this place. It is read and
  // dropped.
  if (versionWord == kVersionBase + 2) {
    int32_t unused = 0;
    reader >> unused;
  }
  uint64_t ticks = 0;
  CBinary parentMasses;
  CBinary descriptors;
  if (v3) {
    info.value5 = readFloat(reader);
    uint32_t low = 0;
    uint32_t high = 0;
    int32_t unused = 0;
    reader >> low >> high >> unused >> parentMasses >> descriptors;
    // The low half is stored first. The cast widens high before the shift, which would otherwise
    // exceed 32 bits.
    ticks = uint64_t{high} << 32 | low;
  }
  if (v5) reader >> info.version5Word;
  // Version 1 headers carry no number of their own, so their zero-based place in the list serves
  // instead.
  info.spectrumNumber = versionWord == kVersionBase + 1 ? index : storedNumber;
  // Both forms count steps of 64 microseconds: 1000000 steps are 64 seconds. The 32-bit count ends
  // near 274878 seconds, while the 64-bit count goes on beyond that.
  info.retentionTime = v4 ? static_cast<double>(ticks) * 64 * 0.000001 : time32 * kTickSeconds;
  if (v3) info.parentMasses = floatsOf(parentMasses);
  info.descriptors = floatsOf(descriptors);
  // The flags follow the same version tests as the reads: a version 3 header has flags 0 to 5 set
  // and flag 6 clear.
  for (int flag = 0; flag < 4; ++flag) info.valid[flag] = v2;
  info.valid[4] = info.valid[5] = v3;
  info.valid[6] = v5;
  return info;
}

void DecodeHeaderList(const CBinary& buffer, uint32_t versionWord, std::vector<AIDAQuickInfo>& out)
{
  out.clear();
  CBinaryReader reader(buffer.Bytes().data(), buffer.GetSize());
  ReadMagic(reader, MagicCArray());
  const uint32_t count = ReadCount(reader);
  // The product is formed in 64 bits, since a count of 0x40000000 times 4 would wrap to 0 in 32
  // bits and pass. The check has to precede reserve, which trusts the count.
  CheckBytesLeft(reader, uint64_t{count} * kSmallestBuffer);
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    CBinary stored;
    reader >> stored;
    out.push_back(ReadStoredHeader(stored, versionWord, static_cast<int32_t>(i)));
  }
}

void LoadHeaderList(CYepAnalysisRecords& records, std::vector<AIDAQuickInfo>& out)
{
  Yellop::CYellop& container = records.Container();
  container.Refresh();
  const int32_t moduleId = records.GetModuleID();
  const auto module = static_cast<uint32_t>(moduleId);
  const auto a0 = static_cast<uint32_t>(records.Entry().Word(1));
  const auto a1 = static_cast<uint32_t>(records.Entry().Word(2));
  CBinary summary;
  bool built = false;
  const uint32_t count = container.GetSummary(
      BlockQuery(kSummaryType, {SearchKey::Of(a0), SearchKey::Of(a1), SearchKey::Absent(), SearchKey::Of(2000),
                                SearchKey::Of(module)}),
      summary, built);
  // The older summary is keyed by module id alone. The buffer is cleared so that nothing from the
  // first request remains.
  if (count == 0) {
    summary.Clear();
    container.GetSummary(BlockQuery(kOldSummaryType, {SearchKey::Of(module), SearchKey::Absent(), SearchKey::Absent(),
                                                      SearchKey::Absent(), SearchKey::Absent()}),
                         summary, built);
  }
  const uint32_t versionWord = records.AnalysisVersionWord();
  // Decoding into a local list and swapping at the end leaves the caller's list untouched if any
  // step throws.
  std::vector<AIDAQuickInfo> headers;
  DecodeHeaderList(summary, versionWord, headers);
  for (AIDAQuickInfo& header : headers) {
    header.analysisKey0 = static_cast<int32_t>(a0);
    header.analysisKey1 = static_cast<int32_t>(a1);
    header.moduleId = moduleId;
  }
  out.swap(headers);
}

}  // namespace ZDAL::AIDA::YEP
