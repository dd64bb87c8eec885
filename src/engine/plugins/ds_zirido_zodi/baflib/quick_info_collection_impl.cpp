/*
 * Keeps one row of summary values per spectrum in parallel columns, filled either from the framed
 * table file beside the analysis or from a block in the data file. Both paths build Row objects,
 * pass them to Append and finish with ApplyColumnRule, which leaves a column either empty or
 * exactly m_count long. The getters rely on that: they check the spectrum index against m_count,
 * then test only whether the column is empty. MS/MS data and parameter collections are sparse, so
 * they sit in their own lists and are reached through a per-row index. Update can be called
 * repeatedly to pick up rows appended to the table file since the last call.
 */
#include "baflib/quick_info_collection_impl.h"

#include <algorithm>

#include "aida/aida_content_exception.h"
#include "aida/aida_file_exception.h"
#include "aida/aida_invalid_index_exception.h"
#include "aida/aida_log.h"
#include "aida/parameter_descriptors.h"
#include "aida/std_file_helper.h"
#include "aida/text_helpers.h"
#include "baflib/baf_util.h"
#include "baflib/binary_block.h"
#include "baflib/framed_reader.h"
#include "zfl/i_heap_binary.h"
#include "zfl/zfl_guid.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr const char* kSource = "QuickInfoCollectionImpl";
constexpr const char* kTableFileName = "analysis.baf_xtr";
constexpr uint16_t kQuickInfoHeader = 0x0008;
constexpr uint16_t kTableStart = 0x7004;
constexpr uint64_t kPayloadHeadSize = 12;
constexpr uint64_t kItemHeadSize = 24;
constexpr size_t kReservedRows = 1000;

// The GUID is taken from bytes 8 to 23 of the item head and put in upper case, so it can be
// compared with type names passed through Upper.
std::string GuidTextOf(const BinaryBlock& item)
{
  GUID guid;
  std::copy(item.head.begin() + 8, item.head.begin() + 24, reinterpret_cast<uint8_t*>(&guid));
  std::string text = ZFL::GENERIC::ZflGuid::ToString(guid);
  ToUpper(text);
  return text;
}

std::string Upper(std::string text)
{
  ToUpper(text);
  return text;
}

template <typename T>
void ReadSerialised(const BinaryBlock& item, T& target)
{
  ZFL::GENERIC::IHeapBinary stream(item.data.data(), item.data.size());
  target.Deserialize(stream);
}

// Decides whether a column carries information: one value other than the initial one is enough,
// and an empty column gives false. Because the test is a negated equality, a NaN counts as
// different.
template <typename T>
bool Differs(const std::vector<T>& column, const T& initial)
{
  return std::any_of(column.begin(), column.end(), [&](const T& value) { return !(value == initial); });
}

template <typename T>
void EmptyUnlessLength(std::vector<T>& column, size_t count)
{
  if (column.size() != count) column.clear();
}

}  // namespace

// A table that cannot be opened does not fail construction: the result is logged as a warning and
// kept in m_openResult, which turns later Update calls into no-ops.
CQuickInfoCollectionImpl::CQuickInfoCollectionImpl(const std::string& analysisDirectory,
                                                   CAcquisitionReadableFile::Sleeper sleeper)
    : m_file(CAcquisitionReadableFile::kQuickInfoFile, std::move(sleeper))
{
  m_openResult = m_file.Open(analysisDirectory, kTableFileName);
  if (m_openResult != 0) {
    CAIDALog::Instance().LogException(
        CAIDAFileException(m_openResult, kSource, 87, m_file.FullPath(), "table open failed"), kAidaLogWarning);
    return;
  }
  Reserve(kReservedRows);
  Update();
}

// Reads the rows from the quick info block of the data file instead of the table file. The stored
// count is checked against the bytes available before the row list is allocated, and the record
// offset counts from the block's start.
CQuickInfoCollectionImpl::CQuickInfoCollectionImpl(CONTAINER::IBlockSource& dataFile)
{
  CBafBlock header;
  ReadBlock(dataFile, header, kQuickInfoHeader);
  const uint64_t limit = std::min(header.End(), dataFile.Length());
  const uint32_t count = header.U32(16);
  if (count > (limit - header.start) / QuickInfoRecord::kFixedSize) FailIncomplete();
  RequireInside(header.U16(8), 0, header.Size());
  dataFile.Seek(header.start + header.U16(8));
  std::vector<Row> rows(count);
  for (Row& row : rows) row.record = QuickInfoRecord::Read(dataFile, limit);
  Reserve(count);
  for (const Row& row : rows) Append(row);
  ApplyColumnRule();
}

// The start record has to be read before any row. While it is not yet readable the call returns
// quietly, and the next call tries again; once read, later calls go straight on to the rows.
void CQuickInfoCollectionImpl::Update()
{
  if (m_openResult != 0) return;
  try {
    if (!m_tableStarted && !ReadTableStart()) return;
    ReadTableRecords();
    ApplyColumnRule();
  } catch (...) {
    // Rows appended before the failure stay, so the columns are brought back to a consistent
    // length before the exception is dealt with.
    ApplyColumnRule();
    HandleCurrentException();
  }
}

bool CQuickInfoCollectionImpl::ReadTableStart()
{
  CBafBlock start;
  const int result = m_file.ReadFramed([&](CONTAINER::IBlockSource& payload) { ReadBlock(payload, start, kTableStart); });
  m_tableStarted = result == CFramedReader::kRead;
  return m_tableStarted;
}

// Appends rows until a record cannot be read, then decides what that means. While a writer holds
// the file, the rest may still arrive, so the loop just stops. Without a writer, only an
// incomplete record at the end identifier is a regular end; a damaged record or a missing end
// identifier raises content exception 164.
void CQuickInfoCollectionImpl::ReadTableRecords()
{
  for (;;) {
    Row row;
    const int result = m_file.ReadFramed([&](CONTAINER::IBlockSource& payload) { row = ReadTableRow(payload); });
    if (result == CFramedReader::kRead) {
      Append(row);
      continue;
    }
    if (m_file.HeldByWriter()) return;
    if (result == CFramedReader::kIncomplete && m_file.EndIdentifierFollows()) return;
    throw CAIDAContentException(164, kSource, 150, m_file.FullPath());
  }
}

// The payload opens with a 12-byte head holding the record offset at byte 4, the item offset at 8
// and the item count at 10, with offsets counted from the payload's start. Items whose GUID
// matches neither known type are read and ignored, and if a type occurs twice the later item
// replaces the earlier one.
CQuickInfoCollectionImpl::Row CQuickInfoCollectionImpl::ReadTableRow(CONTAINER::IBlockSource& payload) const
{
  const uint64_t length = payload.Length();
  uint8_t head[kPayloadHeadSize];
  ReadExact(payload, head, sizeof head);
  Row row;
  const uint16_t recordOffset = LoadU16(head + 4);
  RequireInside(recordOffset, QuickInfoRecord::kFixedSize, length);
  payload.Seek(recordOffset);
  row.record = QuickInfoRecord::Read(payload, length);
  const uint16_t itemOffset = LoadU16(head + 8);
  const uint16_t itemCount = LoadU16(head + 10);
  if (itemCount == 0) return row;
  // An item needs at least its 24-byte head, so a payload of 240 bytes cannot hold more than 10
  // items.
  if (itemCount > length / kItemHeadSize) FailIncomplete();
  RequireInside(itemOffset, 0, length);
  payload.Seek(itemOffset);
  const std::string msmsType = Upper(EnhancedMSMSDataEx::kTypeGuidText);
  const std::string parameterType = Upper(GetParameterValueCollectionExGuid());
  for (uint16_t i = 0; i < itemCount; ++i) {
    BinaryBlock item;
    item.Read(payload, length);
    const std::string type = GuidTextOf(item);
    if (type == msmsType) {
      row.msms = std::make_shared<EnhancedMSMSDataEx>();
      ReadSerialised(item, *row.msms);
    } else if (type == parameterType) {
      row.parameters = std::make_shared<ParameterValueCollectionEx<double>>();
      ReadSerialised(item, *row.parameters);
    }
  }
  return row;
}

void CQuickInfoCollectionImpl::Reserve(size_t count)
{
  m_retentionTimes.reserve(count);
  for (auto& column : m_ints) column.reserve(count);
  for (auto& column : m_floats) column.reserve(count);
  m_ranges.reserve(count);
  m_parentMasses.reserve(count);
  m_msmsIndex.reserve(count);
  m_parameterIndex.reserve(count);
}

// Adds one value to each dense column and raises m_count last. The position in the two local
// arrays is the kind number used by the getters, so reordering them changes what a kind returns:
// int kind 2 is the MS level, float kind 2 the total intensity.
void CQuickInfoCollectionImpl::Append(const Row& row)
{
  const QuickInfoRecord& record = row.record;
  m_retentionTimes.push_back(record.retentionTime);
  const int32_t ints[7] = {record.spectrumNumber, record.version5Word, record.msLevel, static_cast<int32_t>(record.flags),
                           record.polarity,       record.scanMode,     record.column6};
  for (size_t i = 0; i < m_ints.size(); ++i) m_ints[i].push_back(ints[i]);
  const float floats[4] = {record.value5, record.value4, record.totalIntensity, record.fifthValue};
  for (size_t i = 0; i < m_floats.size(); ++i) m_floats[i].push_back(floats[i]);
  m_ranges.emplace_back(record.range[0], record.range[1]);
  m_parentMasses.push_back(record.parentMasses);
  // Rows without constants add nothing here, so these two columns can fall behind m_count;
  // ApplyColumnRule then empties them.
  if (record.constants) {
    m_calibrations.push_back(record.constants);
    m_hpcData.push_back(record.hpcData);
  }
  // Starts as "no data" and is overwritten below when the row has some. If only rows 0 and 2 of
  // three carry MS/MS data, m_msmsIndex becomes 0, -1, 1 and m_msms holds two elements.
  m_msmsIndex.push_back(-1);
  m_parameterIndex.push_back(-1);
  if (row.msms) {
    // Grows the list by 1000 elements at a time. Growth moves the elements, so a pointer from
    // MSMSOf must not be kept across an Update.
    if (m_msms.capacity() == m_msms.size()) m_msms.reserve(m_msms.size() + kReservedRows);
    m_msms.push_back(*row.msms);
    m_msmsIndex.back() = static_cast<int>(m_msms.size() - 1);
  }
  if (row.parameters) {
    if (m_parameters.capacity() == m_parameters.size()) m_parameters.reserve(m_parameters.size() + kReservedRows);
    m_parameters.push_back(*row.parameters);
    m_parameterIndex.back() = static_cast<int>(m_parameters.size() - 1);
  }
  ++m_count;
}

// A column that misses a value for some row can no longer be indexed by spectrum, so it is dropped
// as a whole. With 5 rows of which 3 have constants, 3 differs from 5 and the calibrations are
// emptied. They stay so: a sixth row with constants gives length 1 against 6.
void CQuickInfoCollectionImpl::ApplyColumnRule()
{
  EmptyUnlessLength(m_retentionTimes, m_count);
  for (auto& column : m_ints) EmptyUnlessLength(column, m_count);
  for (auto& column : m_floats) EmptyUnlessLength(column, m_count);
  EmptyUnlessLength(m_doubles, m_count);
  EmptyUnlessLength(m_ranges, m_count);
  EmptyUnlessLength(m_parentMasses, m_count);
  EmptyUnlessLength(m_calibrations, m_count);
  EmptyUnlessLength(m_hpcData, m_count);
}

bool CQuickInfoCollectionImpl::HasRetentionTimes() const
{
  return Differs<int64_t>(m_retentionTimes, 0);
}

bool CQuickInfoCollectionImpl::HasMassRanges() const
{
  return Differs(m_ranges, ParameterDescriptors::InitValueFloatPair(0));
}

bool CQuickInfoCollectionImpl::HasParentMasses() const
{
  return Differs(m_parentMasses, ParameterDescriptors::InitValueVector(0));
}

bool CQuickInfoCollectionImpl::HasCalibrations() const
{
  return std::any_of(m_calibrations.begin(), m_calibrations.end(), [](const ConstantsPtr& c) { return c != nullptr; });
}

bool CQuickInfoCollectionImpl::HasHPCData() const
{
  return std::any_of(m_hpcData.begin(), m_hpcData.end(), [](const HpcPtr& h) { return h != nullptr; });
}

void CQuickInfoCollectionImpl::GetCalibrationsWithHPC(std::vector<ConstantsPtr>& constants,
                                                      std::vector<HpcPtr>& hpcData) const
{
  constants = m_calibrations;
  hpcData = m_hpcData;
}

bool CQuickInfoCollectionImpl::HasDoubleValue(int kind) const
{
  return kind == 0 && Differs(m_doubles, ParameterDescriptors::InitValueDouble(0));
}

bool CQuickInfoCollectionImpl::HasFloatValue(int kind) const
{
  if (kind < 0 || kind > 3) return false;
  return Differs(m_floats[static_cast<size_t>(kind)], ParameterDescriptors::InitValueFloat(kind));
}

// Kind 7 has no column of its own; it comes from the MS/MS data, as in GetIntValue.
bool CQuickInfoCollectionImpl::HasIntValue(int kind) const
{
  if (kind == 7) return HasMSMSData();
  if (kind < 0 || kind > 6) return false;
  return Differs(m_ints[static_cast<size_t>(kind)], static_cast<int32_t>(ParameterDescriptors::InitValueInt(kind)));
}

bool CQuickInfoCollectionImpl::HasMSMSData() const
{
  return std::any_of(m_msmsIndex.begin(), m_msmsIndex.end(), [](int index) { return index >= 0; });
}

// The sign is tested before the cast, since a negative index would turn into a huge unsigned one.
// With 3 rows, 0 to 2 pass; with none, every index throws.
void CQuickInfoCollectionImpl::CheckSpectrum(int spectrum) const
{
  if (spectrum >= 0 && static_cast<size_t>(spectrum) < m_count) return;
  throw CAIDAInvalidIndexException(32, kSource, 410,
                                   "invalid quick info index : " + std::to_string(spectrum) +
                                       " , maximum number of entries : " + std::to_string(m_count));
}

// Returns null for a valid spectrum without MS/MS data, while an invalid index throws. The
// enhanced getters call this before looking at the kind, so a bad index throws even with an
// unsupported kind.
const EnhancedMSMSDataEx* CQuickInfoCollectionImpl::MSMSOf(int spectrum) const
{
  CheckSpectrum(spectrum);
  if (m_msms.empty() || static_cast<size_t>(spectrum) >= m_msmsIndex.size()) return nullptr;
  const int index = m_msmsIndex[static_cast<size_t>(spectrum)];
  return index < 0 ? nullptr : &m_msms[static_cast<size_t>(index)];
}

// Kinds 0, 1 and 2 select the even-numbered vectors 2, 4 and 6; GetEnhancedIntList maps the same
// kinds to 1, 3 and 5.
bool CQuickInfoCollectionImpl::GetEnhancedNestedList(int kind, int spectrum, std::vector<std::vector<float>>& out) const
{
  const EnhancedMSMSDataEx* msms = MSMSOf(spectrum);
  if (msms == nullptr || kind < 0 || kind > 2) return false;
  if (kind == 0) msms->GetVector2(out);
  if (kind == 1) msms->GetVector4(out);
  if (kind == 2) msms->GetVector6(out);
  return true;
}

bool CQuickInfoCollectionImpl::GetEnhancedPairList(int kind, int spectrum, std::vector<FloatPair>& out) const
{
  const EnhancedMSMSDataEx* msms = MSMSOf(spectrum);
  if (msms == nullptr || kind != 0) return false;
  msms->GetVector7(out);
  return true;
}

bool CQuickInfoCollectionImpl::GetEnhancedIntList(int kind, int spectrum, std::vector<int32_t>& out) const
{
  const EnhancedMSMSDataEx* msms = MSMSOf(spectrum);
  if (msms == nullptr || kind < 0 || kind > 2) return false;
  if (kind == 0) msms->GetVector1(out);
  if (kind == 1) msms->GetVector3(out);
  if (kind == 2) msms->GetVector5(out);
  return true;
}

bool CQuickInfoCollectionImpl::GetEnhancedPair(int kind, int spectrum, std::pair<int32_t, int32_t>& out) const
{
  const EnhancedMSMSDataEx* msms = MSMSOf(spectrum);
  if (msms == nullptr || (kind != 0 && kind != 1)) return false;
  out = kind == 0 ? msms->GetMembers2And3() : msms->GetMembers4And5();
  return true;
}

bool CQuickInfoCollectionImpl::GetFloatList(int kind, int spectrum, std::vector<float>& out) const
{
  CheckSpectrum(spectrum);
  // Empty means that the column was dropped or never filled; otherwise it has m_count values and
  // the checked index fits.
  if (kind != 0 || m_parentMasses.empty()) return false;
  out = m_parentMasses[static_cast<size_t>(spectrum)];
  return true;
}

bool CQuickInfoCollectionImpl::GetFloatPair(int kind, int spectrum, FloatPair& out) const
{
  CheckSpectrum(spectrum);
  if (kind != 0 || m_ranges.empty()) return false;
  out = m_ranges[static_cast<size_t>(spectrum)];
  return true;
}

bool CQuickInfoCollectionImpl::GetDoubleValue(int kind, int spectrum, double& out) const
{
  CheckSpectrum(spectrum);
  if (kind != 0 || m_doubles.empty()) return false;
  out = m_doubles[static_cast<size_t>(spectrum)];
  return true;
}

bool CQuickInfoCollectionImpl::GetFloatValue(int kind, int spectrum, float& out) const
{
  CheckSpectrum(spectrum);
  if (kind < 0 || kind > 3) return false;
  const std::vector<float>& column = m_floats[static_cast<size_t>(kind)];
  if (column.empty()) return false;
  out = column[static_cast<size_t>(spectrum)];
  return true;
}

bool CQuickInfoCollectionImpl::GetIntValue(int kind, int spectrum, int32_t& out) const
{
  // MSMSOf checks the spectrum index itself, so this branch needs no separate check.
  if (kind == 7) {
    const EnhancedMSMSDataEx* msms = MSMSOf(spectrum);
    if (msms == nullptr) return false;
    out = msms->GetMember1();
    return true;
  }
  CheckSpectrum(spectrum);
  if (kind < 0 || kind > 6) return false;
  const std::vector<int32_t>& column = m_ints[static_cast<size_t>(kind)];
  if (column.empty()) return false;
  out = column[static_cast<size_t>(spectrum)];
  return true;
}

// Searches the collections of all rows, so true means that at least one spectrum has the key, not
// that a given one does.
bool CQuickInfoCollectionImpl::HasParameterValue(int key) const
{
  double ignored = 0.0;
  return std::any_of(m_parameters.begin(), m_parameters.end(),
                     [&](const ParameterValueCollectionEx<double>& values) { return values.FindValue(key, ignored); });
}

// False covers both a spectrum without a parameter collection and a collection that lacks the key;
// only an invalid index throws here.
bool CQuickInfoCollectionImpl::GetParameterValue(int key, int spectrum, double& out) const
{
  CheckSpectrum(spectrum);
  if (m_parameters.empty() || static_cast<size_t>(spectrum) >= m_parameterIndex.size()) return false;
  const int index = m_parameterIndex[static_cast<size_t>(spectrum)];
  if (index < 0) return false;
  return m_parameters[static_cast<size_t>(index)].FindValue(key, out);
}

}  // namespace ZDAL::AIDA::BAF
