/*
 * Opens a BAF analysis and serves its segments, spectra and meta information by 1-based index. The
 * constructor opens the data file, fills tables of file positions from the separate container
 * index or, if that does not open and no writer is active, from the index inside the data file,
 * and loads the meta information last. Spectra are decoded on demand from those positions, with
 * the condition read first because it supplies the calibrator and the key that the other parts are
 * checked against. Refresh continues the container index where it stopped, so an analysis can be
 * read while it grows. A recursive lock guards the calls that move the shared file position for
 * segments and spectra.
 */
#include "baflib/analysis_read_impl.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "aida/aida_content_exception.h"
#include "aida/aida_file_exception.h"
#include "aida/aida_invalid_index_exception.h"
#include "aida/aida_log.h"
#include "aida/compressor_registry.h"
#include "aida/std_file_helper.h"
#include "baflib/baf_file_helper.h"
#include "baflib/baf_util.h"
#include "baflib/framed_reader.h"
#include "zfl/zfl_guid.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr const char* kSource = "AnalysisReadImpl";
constexpr const char* kDataFileName = "analysis.baf";
constexpr const char* kIndexFileName = "analysis.baf_idx";
constexpr uint16_t kFileHeader = 0x0009;
constexpr uint16_t kIdentification = 0x4001;
constexpr uint16_t kCompressorTable = 0x4003;
constexpr uint16_t kInFileIndex = 0x000A;
constexpr uint16_t kIndexHeader = 0x7002;
constexpr uint16_t kSegmentCondition = 0x2001;
constexpr uint16_t kSpectrumCondition = 0x2002;
constexpr uint16_t kLineSpectrum = 0x1002;
constexpr uint16_t kProfileSpectrum = 0x1001;
constexpr uint16_t kSpectrumExtension = 0x4004;
constexpr uint16_t kMetaInfo = 0x3001;
constexpr uint16_t kInstrumentInfo = 0x0024;
constexpr uint64_t kIndexEntrySize = 24;
constexpr uint64_t kInFileEntrySize = 12;
constexpr uint64_t kCompressorEntryHead = 24;
// Also serves as a limit on spectrum numbers: a data file of 4000 bytes is taken to hold at most
// 100 conditions.
constexpr uint64_t kConditionBlockSize = 40;
// A framed index record of one entry: start block (12 bytes), entry, end block (12 bytes).
constexpr uint64_t kFramedEntrySize = 12 + kIndexEntrySize + 12;
constexpr int kMaxWaits = 20;
constexpr int kWaitMilliseconds = 200;

struct InFileEntry {
  uint32_t identifier = 0;
  uint64_t position = 0;
};

uint64_t LoadU64(const uint8_t* bytes)
{
  // Copied bytewise because the position in a 12-byte entry starts at offset 4 and need not be
  // aligned for a 64-bit read.
  uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

uint32_t LoadU32(const uint8_t* bytes)
{
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The table of `count` 12-byte entries {u32 identifier, u64 position} at `offset` from the
// in-file index block, sorted by identifier.
std::vector<InFileEntry> ReadInFileTable(CONTAINER::IBlockSource& file, const CBafBlock& index, size_t pair)
{
  // The pairs of count and offset follow each other from byte 8, so pair 5 has its count at 48 and
  // its offset at 52.
  const uint32_t count = index.U32(8 + 8 * pair);
  const uint32_t offset = index.U32(12 + 8 * pair);
  // Taking the smaller value keeps the unsigned subtraction from wrapping when the block starts
  // behind the file's end; the result is then 0.
  const uint64_t available = file.Length() - std::min(file.Length(), index.start);
  // Limits the count before memory is requested for it: 100 available bytes admit 8 entries, and a
  // count of 9 fails.
  if (count > available / kInFileEntrySize) FailIncomplete();
  const std::vector<uint8_t> bytes = ReadArray<uint8_t>(file, index.start, available, offset, count * kInFileEntrySize);
  std::vector<InFileEntry> entries(bytes.size() / kInFileEntrySize);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].identifier = LoadU32(bytes.data() + i * kInFileEntrySize);
    entries[i].position = LoadU64(bytes.data() + i * kInFileEntrySize + 4);
  }
  // The merge in ReadInFileIndex needs ascending identifiers; the stable sort keeps entries with
  // equal identifiers in file order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const InFileEntry& a, const InFileEntry& b) { return a.identifier < b.identifier; });
  return entries;
}

// The position of the next unused entry of `table` when it carries `identifier`, else 0.
uint64_t TakeMatching(const std::vector<InFileEntry>& table, size_t& next, uint32_t identifier)
{
  if (next >= table.size() || table[next].identifier != identifier) return 0;
  return table[next++].position;
}

}  // namespace

CAnalysisReadImpl::CAnalysisReadImpl(int& metaValue, const std::string& analysisPath,
                                     CAcquisitionReadableFile::Sleeper sleeper)
    : m_analysisPath(analysisPath), m_directory(NormalizePath(analysisPath)), m_sleeper(sleeper),
      m_indexFile(CAcquisitionReadableFile::kIndexFile, sleeper)
{
  // The steps below depend on each other: the header and GUID must be known before an index is
  // read, and an index before the meta information can be found.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_dataFileHeld = CheckForReadingOrThrow(m_dataPath, m_directory, kDataFileName);
  if (!m_dataFile->Open(m_dataPath, 0)) throw CAIDAFileException(129, kSource, 65, m_dataPath, "opening BAF analysis error");
  OpenIndexFile();
  // While a writer holds the data file the container index is insisted on; otherwise a failed open
  // simply leads to the index inside the data file.
  if (m_dataFileHeld && m_indexStatus != 0) WaitForIndexFile();
  ReadDataFileStart();
  if (m_indexStatus == 0) {
    ReadContainerIndex();
  } else {
    ReadInFileIndex();
  }
  LoadMetaInfo(metaValue);
}

void CAnalysisReadImpl::OpenIndexFile()
{
  // A returned code is kept in m_indexStatus and logged as a message because the analysis may
  // still be readable without this file. Failures that Open throws, such as a wrong version, are
  // not caught here.
  m_indexStatus = m_indexFile.Open(m_directory, kIndexFileName);
  if (m_indexStatus == 0) return;
  CAIDALog::Instance().LogException(CAIDAFileException(m_indexStatus, kSource, 73,
                                                       m_analysisPath + "/" + kIndexFileName, "index open failed"),
                                    kAidaLogMessage);
}

void CAnalysisReadImpl::WaitForIndexFile()
{
  // Tries again after each 200 ms wait, at most 20 times, and stops as soon as the index opens.
  for (int waits = 0; waits < kMaxWaits && m_indexStatus != 0; ++waits) {
    Wait();
    m_indexStatus = m_indexFile.Open(m_directory, kIndexFileName);
  }
  if (m_indexStatus != 0) FailContent(1796, 91, m_dataPath + " reading during acquistion not possible");
}

void CAnalysisReadImpl::ReadDataFileStart()
{
  // Header, identification and compressor table are read one behind the other from the start, so
  // the order of the reads is the order in the file.
  m_dataFile->Seek(0);
  if (m_dataFile->Length() < 8 || !TryReadBlock(*m_dataFile, m_header, kFileHeader))
    FailContent(133, 99, m_dataPath + " not a BAF analysis");
  // Filled with zeros first so that byte 74 can be asked for below even when no identification is
  // read.
  m_identification.fixed.assign(FixedPartSize(kIdentification), 0);
  if (TryReadBlock(*m_dataFile, m_identification, kIdentification))
    std::memcpy(&m_guid, m_identification.fixed.data() + 56, sizeof m_guid);
  // The compressor table is looked for only when this byte is 2; otherwise m_compressor keeps its
  // initial state.
  if (m_identification.U8(74) != 2) return;
  CBafBlock table;
  if (TryReadBlock(*m_dataFile, table, kCompressorTable)) ChooseCompressor(table);
}

// The compressor of the first entry for profile spectra, when the registry knows it.
void CAnalysisReadImpl::ChooseCompressor(const CBafBlock& table)
{
  const uint8_t count = table.U8(10);
  if (count == 0) return;
  // Entries must lie inside both the block and the file, so the nearer end is the limit.
  const uint64_t limit = std::min(table.End(), m_dataFile->Length());
  uint64_t position = table.start + table.U16(8);
  for (uint8_t i = 0; i < count; ++i) {
    RequireInside(position, kCompressorEntryHead, limit);
    m_dataFile->Seek(position);
    uint8_t head[kCompressorEntryHead];
    ReadExact(*m_dataFile, head, sizeof head);
    const uint16_t total = LoadU16(head);
    // An entry shorter than its own head would let the next step land inside the head just read.
    if (total < kCompressorEntryHead) FailIncomplete();
    RequireInside(position, total, limit);
    if (LoadU16(head + 4) == kProfileSpectrum) {
      GUID guid;
      std::memcpy(&guid, head + 8, sizeof guid);
      const CompressorRegistry& registry = CompressorRegistry::Instance();
      // The search ends at the first profile entry even when the registry does not know its GUID;
      // m_compressor is then left unset by this method.
      if (registry.Contains(guid)) m_compressor = registry.GetCompressor(guid);
      return;
    }
    // Entries have different lengths, so each one's stored total leads to the next.
    position += total;
  }
}

void CAnalysisReadImpl::ReadContainerIndex()
{
  // Positions from an index of another analysis would point at arbitrary bytes of this data file,
  // so the GUIDs must agree before any entry is used.
  if (!ZFL::GENERIC::ZflGuid::Equal(m_indexFile.GetGuid(), m_guid))
    FailContent(131, 652, "container index guid mismatch");
  m_segments.reserve(10);
  ReserveSpectra();
  ReadIndexEntries();
}

// Sizes the spectrum table once for every spectrum the index can name: no more than one per
// framed entry record, and no more than the data file holds condition blocks. Growing it
// entry by entry copies it again and again into fresh memory, whose page faults cost more
// than reading the whole index; pages reserved beyond the last spectrum are never touched.
void CAnalysisReadImpl::ReserveSpectra()
{
  // An index of 4800000 bytes has room for 100000 records of 48 bytes; with a data file of
  // 40000000 bytes, room for 1000000 conditions, the smaller number 100000 is reserved. Small
  // files still get 1000.
  const uint64_t records = m_indexFile.File().Length() / kFramedEntrySize;
  const uint64_t conditions = m_dataFile->Length() / kConditionBlockSize;
  m_spectra.reserve(static_cast<size_t>(std::max<uint64_t>(1000, std::min(records, conditions))));
}

bool CAnalysisReadImpl::ReadIndexHeader()
{
  CBafBlock header;
  const int result =
      m_indexFile.ReadFramed([&](CONTAINER::IBlockSource& payload) { ReadBlock(payload, header, kIndexHeader); });
  // Remembered so that a later Refresh goes straight on with the entries instead of expecting the
  // header again.
  m_indexStarted = result == CFramedReader::kRead;
  return m_indexStarted;
}

void CAnalysisReadImpl::ReadIndexEntries()
{
  // A header that does not read yet is no error here; the tables stay as they are and the next
  // call tries again.
  if (!m_indexStarted && !ReadIndexHeader()) return;
  CONTAINER::IBlockSource& file = m_indexFile.File();
  for (;;) {
    // Kept so that a record that reads well but cannot be entered yet can be returned to.
    const uint64_t recordStart = file.Tell();
    uint8_t entry[kIndexEntrySize];
    const int result = m_indexFile.ReadFramed(
        [&](CONTAINER::IBlockSource& payload) { ReadExact(payload, entry, sizeof entry); });
    // The loop goes on while records are both complete and accepted; everything below decides why
    // it stopped.
    if (result == CFramedReader::kRead && EnterIndexEntry(entry)) continue;
    // The entry may name a spectrum that the data file is still too short for, so the record is
    // left for the next call.
    if (result == CFramedReader::kRead) file.Seek(recordStart);
    // With a writer active an unreadable or rejected record counts as not finished, and the
    // entries so far remain valid.
    if (Acquiring()) return;
    // In a finished index the one accepted stop is the end identifier directly behind the last
    // record; any other stop is reported as a damaged file.
    if (result == CFramedReader::kIncomplete && m_indexFile.EndIdentifierFollows()) return;
    throw CAIDAContentException(164, kSource, 700, m_indexFile.FullPath());
  }
}

// Enters one container index entry {u16 type, u16, u32, u32 identifier, u32 running number,
// u64 position}; false for a spectrum entry whose identifier the data file cannot hold.
bool CAnalysisReadImpl::EnterIndexEntry(const uint8_t* entry)
{
  const uint16_t type = LoadU16(entry);
  const uint32_t identifier = LoadU32(entry + 8);
  const uint64_t position = LoadU64(entry + 16);
  switch (type) {
  // Segments are numbered by their order in the index; their identifier is not used.
  case kSegmentCondition: m_segments.push_back(position); return true;
  case kMetaInfo: m_metaPosition = position; return true;
  case kInstrumentInfo: m_instrumentPosition = position; return true;
  case kSpectrumCondition: case kLineSpectrum: case kProfileSpectrum: case kSpectrumExtension: break;
  // Entries of other types are passed over, so they do not stop the reading.
  default: return true;
  }
  // Identifiers start at 1, and 0 would wrap in the subtraction that finds the table place below.
  if (identifier == 0) return false;
  // The limit is worked out again only when an identifier exceeds it, which spares asking for the
  // length at each entry yet follows a growing file. With 4000 bytes the limit is 100, and
  // identifier 101 is refused until the file grows.
  if (identifier > m_maxSpectrumIdentifier) m_maxSpectrumIdentifier = m_dataFile->Length() / kConditionBlockSize;
  if (identifier > m_maxSpectrumIdentifier) return false;
  // Grows at least twofold to keep copying rare: from a capacity of 1000, identifier 1001 leads to
  // 2000 and identifier 5000 to 5000.
  if (identifier > m_spectra.capacity()) m_spectra.reserve(std::max<size_t>(identifier, 2 * m_spectra.capacity()));
  if (identifier == m_spectra.size() + 1) {
    m_spectra.emplace_back();  // the usual next spectrum, without the general resize
  } else if (identifier > m_spectra.size()) {
    // Identifiers may skip ahead; the places between are filled with default entries that their
    // own records can complete later.
    m_spectra.resize(identifier);
  }
  // The parts of a spectrum arrive as separate records with the same identifier, each setting one
  // position. A repeated record of one type replaces the earlier position.
  SpectrumPositions& spectrum = m_spectra[identifier - 1];
  if (type == kSpectrumCondition) spectrum.condition = position;
  if (type == kLineSpectrum) spectrum.line = position;
  if (type == kProfileSpectrum) spectrum.profile = position;
  if (type == kSpectrumExtension) spectrum.extension = position;
  return true;
}

// Whether a writer still holds the data file or the index, so that an index record that
// does not read yet is read again later.
bool CAnalysisReadImpl::Acquiring()
{
  return IsAcquisitionRunning() || m_indexFile.HeldByWriter();
}

void CAnalysisReadImpl::ReadInFileIndex()
{
  // The file header holds the positions this method needs: meta information at 12, quick
  // information at 20 and the index at 28. A 0 in any of them makes the analysis unreadable by
  // this route.
  const uint64_t indexPosition = m_header.U64(28);
  if (indexPosition == 0) FailContent(133, 128, m_dataPath + " missing index");
  m_dataFile->Seek(indexPosition);
  CBafBlock index;
  ReadBlock(*m_dataFile, index, kInFileIndex);
  const std::vector<InFileEntry> segments = ReadInFileTable(*m_dataFile, index, 0);
  const std::vector<InFileEntry> conditions = ReadInFileTable(*m_dataFile, index, 1);
  const std::vector<InFileEntry> profiles = ReadInFileTable(*m_dataFile, index, 2);
  const std::vector<InFileEntry> lines = ReadInFileTable(*m_dataFile, index, 3);
  const std::vector<InFileEntry> extensions = ReadInFileTable(*m_dataFile, index, 5);
  m_segments.clear();
  m_spectra.clear();
  for (const InFileEntry& segment : segments) m_segments.push_back(segment.position);
  size_t nextProfile = 0, nextLine = 0, nextExtension = 0;
  // The conditions determine the spectra, so here the index is the place in the sorted table and
  // not the identifier: conditions 3 and 7 become spectra 1 and 2. Parts that have no entry get
  // position 0.
  for (const InFileEntry& condition : conditions) {
    SpectrumPositions spectrum;
    spectrum.condition = condition.position;
    spectrum.line = TakeMatching(lines, nextLine, condition.identifier);
    spectrum.profile = TakeMatching(profiles, nextProfile, condition.identifier);
    spectrum.extension = TakeMatching(extensions, nextExtension, condition.identifier);
    m_spectra.push_back(spectrum);
  }
  const uint64_t quickInfoPosition = m_header.U64(20);
  if (quickInfoPosition == 0) FailContent(133, 137, m_dataPath + " missing q-information");
  m_dataFile->Seek(quickInfoPosition);
  // Loaded from the data file at once, so GetQuickInfoCollection later returns this object and
  // does not open a separate table.
  m_quickInfo = std::make_shared<CQuickInfoCollectionImpl>(*m_dataFile);
  m_metaPosition = m_header.U64(12);
  if (m_metaPosition == 0) FailContent(133, 146, m_dataPath + " missing analysis header");
}

void CAnalysisReadImpl::LoadMetaInfo(int& metaValue)
{
  // Only the container index can still deliver the position, so the waiting is limited to that
  // case. Each round waits 200 ms and reads new entries, about 4 seconds at most.
  for (int waits = 0; m_metaPosition == 0 && m_indexStatus == 0 && waits < kMaxWaits; ++waits) {
    Wait();
    Refresh();
  }
  // Without meta information the analysis stays open; metaValue is not changed, and segments and
  // conditions are later handed out as null.
  if (m_metaPosition == 0) return;
  m_dataFile->Seek(m_metaPosition);
  auto metaInfo = std::make_shared<CAnalysisMetaInfoImpl>();
  metaInfo->Read(*m_dataFile);
  // Published after the read has succeeded, so m_metaInfo never points to a half-read object.
  m_metaInfo = metaInfo;
  metaValue = static_cast<int>(m_metaInfo->GetReaderValue20());
}

void CAnalysisReadImpl::GetAnalysisGuid(std::string& out) const
{
  out = ZFL::GENERIC::ZflGuid::ToString(m_guid);
}

bool CAnalysisReadImpl::IsAcquisitionRunning() const
{
  return GetPathStatus(m_dataPath) == kPathUnreadable;
}

void CAnalysisReadImpl::Refresh()
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // The part reader must ask for the length again, or positions appended since the last read would
  // lie behind the end it knows.
  m_partReader.ForgetLength();
  // An index inside the data file was read in full at opening, so there are no entries to continue
  // with.
  if (m_indexStatus != 0) return;
  try {
    ReadIndexEntries();
  } catch (...) {
    HandleCurrentException();
  }
}

// A table that failed to open fails every later call at once, as it did the first time: the
// failure is kept for the analysis's life rather than paid for again.
std::shared_ptr<CQuickInfoCollectionImpl> CAnalysisReadImpl::GetQuickInfoCollection()
{
  // Also the way out for analyses with an index inside the data file, whose collection was set
  // while that index was read.
  if (m_quickInfo) return m_quickInfo;
  if (m_quickInfoFailure) std::rethrow_exception(m_quickInfoFailure);
  try {
    m_quickInfo = std::make_shared<CQuickInfoCollectionImpl>(m_directory, m_sleeper);
  } catch (...) {
    m_quickInfoFailure = std::current_exception();
    throw;
  }
  return m_quickInfo;
}

std::shared_ptr<CInstrumentInfoImpl> CAnalysisReadImpl::GetInstrumentInfo()
{
  try {
    // The position is set by a container index entry; without one there is nothing to read and the
    // result is null, not an error.
    if (m_instrumentPosition == 0) return nullptr;
    m_dataFile->Seek(m_instrumentPosition);
    auto info = std::make_shared<CInstrumentInfoImpl>();
    info->Read(*m_dataFile);
    return info;
  } catch (...) {
    HandleCurrentException();
  }
}

void CAnalysisReadImpl::CheckIndex(int index, size_t size, const char* operation) const
{
  // The test for 1 comes before the cast, so 0 and negative values are refused before they could
  // turn into large unsigned numbers. With 5 entries the valid indices are 1 to 5.
  if (index >= 1 && static_cast<size_t>(index) <= size) return;
  throw CAIDAInvalidIndexException(32, kSource, 890, operation);
}

const CAnalysisReadImpl::SpectrumPositions& CAnalysisReadImpl::SpectrumAt(int index, const char* operation) const
{
  CheckIndex(index, m_spectra.size(), operation);
  return m_spectra[static_cast<size_t>(index - 1)];
}

std::shared_ptr<CSegmentConditionImpl> CAnalysisReadImpl::GetSegment(uint32_t& segmentKey, int index)
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  try {
    // The range is checked first, so a wrong index fails even when missing meta information would
    // otherwise give null.
    CheckIndex(index, m_segments.size(), "CAnalysisReadImpl::GetSegment");
    m_dataFile->Seek(m_segments[static_cast<size_t>(index - 1)]);
    if (!m_metaInfo) return nullptr;
    // The segment needs the variable types of the parameter description to decode its values.
    auto segment = std::make_shared<CSegmentConditionImpl>(m_metaInfo->GetVariableTypes());
    segment->Read(*m_dataFile);
    segmentKey = segment->GetSegmentKey();
    return segment;
  } catch (...) {
    HandleCurrentException();
  }
}

bool CAnalysisReadImpl::HasScanSpectrum(int index) const
{
  try {
    return SpectrumAt(index, "CAnalysisReadImpl::HasScanSpectrum").profile != 0;
  } catch (...) {
    HandleCurrentException();
  }
}

bool CAnalysisReadImpl::HasLineSpectrum(int index) const
{
  try {
    return SpectrumAt(index, "CAnalysisReadImpl::HasLineSpectrum").line != 0;
  } catch (...) {
    HandleCurrentException();
  }
}

bool CAnalysisReadImpl::HasSpectrumExtension(int index) const
{
  try {
    return SpectrumAt(index, "CAnalysisReadImpl::HasSpectrumExtension").extension != 0;
  } catch (...) {
    HandleCurrentException();
  }
}

void CAnalysisReadImpl::GetSpectrum(SpectrumLookup lookup, SpectrumParts& out, int index)
{
  // Held over the whole read because the parts share one file position and the cached condition
  // and profile.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  try {
    ReadSpectrum(lookup, out, index);
  } catch (...) {
    HandleCurrentException();
  }
}

void CAnalysisReadImpl::ReadSpectrum(SpectrumLookup lookup, SpectrumParts& out, int index)
{
  if (lookup == kExtensionOnly) {
    // Called for its range check alone; ReadExtension uses the index without testing it.
    SpectrumAt(index, "CAnalysisReadImpl::GetSpectrum");
    return ReadExtension(out, index);
  }
  if (lookup == kConditionOnly) {
    SpectrumAt(index, "CAnalysisReadImpl::GetSpectrum");
    ReadCondition(out, index, false);
    return;
  }
  const bool withLine = lookup == kConditionLine || lookup == kConditionLineProfile || lookup == kLine ||
                        lookup == kConditionLineExtension || lookup == kConditionLineProfileExtension;
  const bool withProfile = lookup == kConditionProfile || lookup == kConditionLineProfile || lookup == kProfile ||
                           lookup == kConditionProfileExtension || lookup == kConditionLineProfileExtension;
  const bool withExtension = lookup == kConditionLineExtension || lookup == kConditionProfileExtension ||
                             lookup == kConditionLineProfileExtension;
  // The caller's parts are emptied before the failure, so no data of a previous spectrum can be
  // mistaken for this one.
  if (SpectrumAt(index, "CAnalysisReadImpl::GetSpectrumCondition").condition == 0) {
    out = SpectrumParts{};
    FailContent(133, 925, "missing spectrum condition");
  }
  // Works on a copy, so a failure from here on leaves the caller's parts unchanged, and parts that
  // the lookup does not name keep what the caller passed in.
  SpectrumParts parts = out;
  // Read even when the lookup asks for a line or profile alone, since both need the calibrator and
  // the key check.
  const std::shared_ptr<NTB::CCalibrator> calibrator = ReadCondition(parts, index, true);
  const bool handOutCondition = lookup != kProfile && lookup != kLine;
  if (withLine) ReadLine(parts, index, calibrator);
  if (withProfile) ReadProfile(parts, index, calibrator);
  const uint32_t keyB = parts.conditionKeyB;
  const bool hasCondition = parts.condition != nullptr;
  // Without meta information there is no condition and therefore no key to compare, so the check
  // is skipped.
  if (hasCondition) {
    // The number only tells in the failure which combination was asked for: 485 for line and
    // profile, 546 for profile, 603 for line.
    const int line = withLine && withProfile ? 485 : (withProfile ? 546 : 603);
    if (withLine && parts.line && parts.line->GetSpectrumKey() != keyB) FailContent(32, line, "identifier mismatch");
    if (withProfile && parts.profile && parts.profile->GetSpectrumKey() != keyB)
      FailContent(32, line, "identifier mismatch");
  }
  if (withExtension) {
    ReadExtension(parts, index);
    const int line = withLine && withProfile ? 523 : (withProfile ? 581 : 637);
    if (hasCondition && parts.extension && parts.extension->GetSpectrumKey() != keyB)
      FailContent(32, line, "identifier mismatch");
  }
  if (!handOutCondition) {
    // The condition served internally but was not requested, so the caller gets back the one it
    // passed in together with its keys.
    parts.condition = out.condition;
    parts.conditionKeyA = out.conditionKeyA;
    parts.conditionKeyB = out.conditionKeyB;
  }
  out = parts;
}

// The data file at `position`, read through the part buffer. The buffered bytes are kept from
// part to part: the parts of one spectrum lie next to each other, so one read often serves the
// next part too. While a writer held the data file at opening, the length is asked again for
// each part, as the file grows under the reader; otherwise after each Refresh, which is what
// finds spectra appended later.
CONTAINER::IBlockSource& CAnalysisReadImpl::DataFileAt(uint64_t position)
{
  if (m_dataFileHeld) m_partReader.ForgetLength();
  m_partReader.Seek(position);
  return m_partReader;
}

// The condition at `position`; the one read last is handed out again. A condition is never
// changed once read, and the data file's bytes never change once written.
std::shared_ptr<CSpectrumConditionImpl> CAnalysisReadImpl::ConditionAt(uint64_t position)
{
  // Reading several parts of one spectrum in separate calls, or several spectra under one
  // condition, thus decodes the condition once.
  if (m_condition && m_conditionPosition == position) return m_condition;
  // Dropped before the read, so a failure cannot leave an old condition paired with a new
  // position.
  m_condition.reset();
  auto condition = std::make_shared<CSpectrumConditionImpl>(m_metaInfo->GetVariableTypes());
  condition->Read(DataFileAt(position));
  m_conditionPosition = position;
  m_condition = condition;
  return condition;
}

std::shared_ptr<NTB::CCalibrator> CAnalysisReadImpl::ReadCondition(SpectrumParts& out, int index, bool withCalibrator)
{
  const SpectrumPositions& spectrum = SpectrumAt(index, "CAnalysisReadImpl::GetSpectrumCondition");
  if (spectrum.condition == 0) {
    out = SpectrumParts{};
    FailContent(133, 925, "missing spectrum condition");
  }
  // A condition cannot be decoded without the variable types. It is handed out empty, and the
  // warning is logged only when a calibrator was wanted as well.
  if (!m_metaInfo) {
    m_dataFile->Seek(spectrum.condition);
    out.condition.reset();
    if (withCalibrator) {
      CAIDALog::Instance().LogException(CAIDAContentException(137, kSource, 881, "missing spectrum condition"),
                                        kAidaLogWarning);
    }
    return nullptr;
  }
  const std::shared_ptr<CSpectrumConditionImpl> condition = ConditionAt(spectrum.condition);
  out.condition = condition;
  out.conditionKeyA = condition->GetConditionKeyA();
  out.conditionKeyB = condition->GetConditionKeyB();
  if (!withCalibrator) return nullptr;
  CSpectrumConditionImpl::ConstantsPtr constants;
  CSpectrumConditionImpl::HpcPtr hpcData;
  condition->GetCalibration(constants, hpcData);
  // A condition without constants gives no calibrator; line and profile are then built with a null
  // pointer.
  if (!constants) return nullptr;
  auto calibrator = std::make_shared<NTB::CCalibrator>(*constants);
  // HPC data refines a calibrator that already has its constants, so on its own it is not used.
  if (hpcData) calibrator->SetHPCData(*hpcData);
  return calibrator;
}

void CAnalysisReadImpl::ReadLine(SpectrumParts& out, int index, const std::shared_ptr<NTB::CCalibrator>& calibrator)
{
  const uint64_t position = m_spectra[static_cast<size_t>(index - 1)].line;
  // A missing line spectrum is a warning and not a failure. The part is cleared so that a line of
  // the previous spectrum does not remain in the result.
  if (position == 0) {
    out.line.reset();
    out.lineBlockNumber = 0;
    CAIDALog::Instance().LogException(
        CAIDAContentException(135, kSource, 953, "no baf line spectrum with index: " + std::to_string(index)),
        kAidaLogWarning);
    return;
  }
  auto line = std::make_shared<CLineSpectrumImpl>(calibrator);
  line->Load(DataFileAt(position));
  out.line = line;
  out.lineBlockNumber = line->GetBlockNumber();
}

void CAnalysisReadImpl::ReadProfile(SpectrumParts& out, int index, const std::shared_ptr<NTB::CCalibrator>& calibrator)
{
  const uint64_t position = m_spectra[static_cast<size_t>(index - 1)].profile;
  if (position == 0) {
    out.profile.reset();
    out.profileBlockNumber = 0;
    CAIDALog::Instance().LogException(
        CAIDAContentException(135, kSource, 981, "no baf scan spectrum with index: " + std::to_string(index)),
        kAidaLogWarning);
    return;
  }
  // A profile block that the spectrum read last shares with this one (their index entries aim
  // at one block, under one condition) is read once: the same object, its values kept.
  const uint64_t condition = m_spectra[static_cast<size_t>(index - 1)].condition;
  // The condition position is compared too because the profile was built with that condition's
  // calibrator; the same block under another condition must be loaded anew.
  if (m_profile && m_profilePosition == position && m_profileCondition == condition) {
    m_profile->KeepInMemory();
    out.profile = m_profile;
    out.profileBlockNumber = m_profile->GetBlockNumber();
    return;
  }
  // Released before loading, so a failed load leaves no cached profile to be matched by the next
  // call.
  m_profile.reset();
  auto profile = std::make_shared<CScanSpectrumImpl>(calibrator);
  profile->Load(DataFileAt(position), m_compressor, m_dataFile);
  m_profile = profile;
  m_profilePosition = position;
  m_profileCondition = condition;
  out.profile = profile;
  out.profileBlockNumber = profile->GetBlockNumber();
}

void CAnalysisReadImpl::ReadExtension(SpectrumParts& out, int index)
{
  const uint64_t position = m_spectra[static_cast<size_t>(index - 1)].extension;
  // Unlike a missing line or profile, a missing extension is not logged, and the extension already
  // in out stays there.
  if (position == 0) return;
  auto extension = std::make_shared<CExtensionDataImpl>();
  extension->Load(DataFileAt(position));
  out.extension = extension;
  out.extensionBlockNumber = extension->GetBlockNumber();
}

void CAnalysisReadImpl::Wait()
{
  // A supplied sleeper replaces the real pause, so waits can be counted without taking time.
  if (m_sleeper) {
    m_sleeper(kWaitMilliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMilliseconds));
}

void CAnalysisReadImpl::FailContent(int code, int line, const std::string& message) const
{
  throw CAIDAContentException(code, kSource, line, message);
}

}  // namespace ZDAL::AIDA::BAF
