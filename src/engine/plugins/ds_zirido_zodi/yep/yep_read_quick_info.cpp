/*
 * Lays the spectrum headers out as columns and answers queries by row index and by a numeric kind.
 * The constructor fills the columns and then matches the enhanced records of an optional extension
 * file to the rows, in that order because the matching walks the spectrum numbers. Afterwards the
 * columns stay fixed, while the header list remains shared with the analysis and supplies the row
 * count and parent masses. The Has methods tell whether a kind carries data, and the Get methods
 * return 2 with a value or 0 without one.
 */
#include "yep/yep_read_quick_info.h"

#include <algorithm>

#include "aida/aida_invalid_index_exception.h"
#include "aida/std_file_helper.h"
#include "baflib/analysis_read_extension_impl.h"
#include "yep/descriptor_codes.h"
#include "yep/yep_exception_translation.h"

namespace ZDAL::AIDA::YEP {

namespace {

constexpr int kUnknownCode = kUnknownDescriptorCode;

// The value at `index` of a column, 0 when the column does not reach it.
template <typename Column, typename Out>
int valueAt(const Column& column, int index, Out& out)
{
  // The row count comes from the shared header list, which can be longer than a column; such a row
  // yields 0 and leaves `out` untouched. The cast narrows double columns when a float is asked
  // for.
  if (static_cast<size_t>(index) >= column.size()) return 0;
  out = static_cast<Out>(column[index]);
  return 2;
}

}  // namespace

CYepReadQuickInfo::CYepReadQuickInfo(std::shared_ptr<HeaderList> headers, std::string analysisPath)
    : m_headers(std::move(headers)), m_analysisPath(std::move(analysisPath))
{
  // The lambda returns 0 only to give the wrapper a value to pass on.
  WithYepTranslation([&] {
    buildColumns();
    readEnhancedRecords();
    return 0;
  });
}

void CYepReadQuickInfo::buildColumns()
{
  // Equal sizes mean the columns are already built, or that there are no headers at all.
  if (m_headers->size() == m_retentionTimes.size()) return;
  const size_t count = m_headers->size();
  m_retentionTimes.reserve(count);
  m_spectrumNumbers.reserve(count);
  m_totalIntensities.reserve(count);
  m_massRanges.reserve(count);
  m_values4.reserve(count);
  m_values5.reserve(count);
  m_msLevels.reserve(count);
  m_version5Words.reserve(count);
  for (const AIDAQuickInfo& header : *m_headers) {
    m_retentionTimes.push_back(header.retentionTime);
    m_spectrumNumbers.push_back(header.spectrumNumber);
    m_totalIntensities.push_back(header.totalIonCurrent);
    m_massRanges.emplace_back(header.lowMass, header.highMass);
    m_values4.push_back(header.value4);
    m_values5.push_back(header.value5);
    // The level is one more than the number of parent masses: none gives 1, two give 3.
    m_msLevels.push_back(static_cast<int32_t>(header.parentMasses.size()) + 1);
    m_version5Words.push_back(header.version5Word);
    // The flags are overwritten for each header, so the last one decides for the whole column;
    // with no headers they stay false.
    m_hasMassRanges = header.valid[0] && header.valid[1];
    m_hasValues4 = header.valid[3];
    m_hasValues5 = header.valid[4];
    m_hasParentMasses = header.valid[5];
    m_hasVersion5Words = header.valid[6];
    addDescriptors(header);
  }
}

void CYepReadQuickInfo::addDescriptors(const AIDAQuickInfo& header)
{
  const std::vector<double>& values = header.descriptors;
  // Each value needs its own minimum length: a header with four descriptors adds a polarity and a
  // scan mode but no fifth value.
  if (values.size() >= 3) m_polarities.push_back(PolarityCode(values[2], true));
  if (values.size() >= 4) m_scanModes.push_back(ScanModeCode(values[3]));
  if (values.size() >= 5) m_fifthDescriptors.push_back(values[4]);
}

void CYepReadQuickInfo::readEnhancedRecords()
{
  const int status = GetPathStatus(m_analysisPath + "/extension.baf");
  // Without an extension file both enhanced lists stay empty and the enhanced queries report 0. An
  // unreadable file is not skipped, so that opening it can fail visibly.
  if (status != kPathFile && status != kPathUnreadable && status != kPathReadOnly) return;
  std::shared_ptr<BAF::READ::IAnalysisExtension> extension;
  BAF::CAnalysisReadExtensionImpl::Create(extension, m_analysisPath);
  BAF::READ::IAnalysisExtension::RecordList records;
  // An extension without records of this type is no error; the index stays empty as if there were
  // no file.
  if (!extension->GetRecords(records, EnhancedMSMSData::kTypeGuidText)) return;
  std::vector<uint32_t> numbers;
  for (const auto& [number, record] : records) {
    EnhancedMSMSData data;
    record->ReadInto(data);
    // Records and their numbers are appended in step, so a position in `numbers` is also the
    // position in m_enhanced.
    m_enhanced.emplace_back(data);
    numbers.push_back(number);
  }
  size_t cursor = 0;
  m_enhancedIndex.reserve(m_spectrumNumbers.size());
  for (const int32_t spectrum : m_spectrumNumbers) {
    // One cursor walks the records while the loop walks the spectra, which relies on both being in
    // the same order and on each record having its spectrum. Spectra 1, 2, 3, 4 with records 2 and
    // 4 give the index -1, 0, -1, 1. Widening to 64 bits keeps a negative spectrum number from
    // equalling a large unsigned one.
    if (cursor < numbers.size() && static_cast<int64_t>(numbers[cursor]) == spectrum) {
      m_enhancedIndex.push_back(static_cast<int32_t>(cursor++));
      continue;
    }
    m_enhancedIndex.push_back(-1);
  }
}

void CYepReadQuickInfo::checkIndex(int index) const
{
  const size_t count = m_headers->size();
  // Negative values are rejected before the cast. With three headers 0 to 2 pass, and 3 throws
  // with the count in the message.
  if (index >= 0 && static_cast<size_t>(index) < count) return;
  throw CAIDAInvalidIndexException(32, "YepReadQuickInfo", 1034,
                                   "invalid quick info index : " + std::to_string(index) +
                                       " , maximum number of entries : " + std::to_string(count));
}

int CYepReadQuickInfo::HasPolarities()
{
  // A column holding nothing but unknown codes counts as absent, just like an empty one.
  return flag(std::any_of(m_polarities.begin(), m_polarities.end(), [](int32_t c) { return c != kUnknownCode; }));
}

int CYepReadQuickInfo::HasScanModes()
{
  return flag(std::any_of(m_scanModes.begin(), m_scanModes.end(), [](int32_t c) { return c != kUnknownCode; }));
}

int CYepReadQuickInfo::HasFifthDescriptorValues()
{
  // Zero is taken as "not set", so a column of zeros reports 0.
  return flag(std::any_of(m_fifthDescriptors.begin(), m_fifthDescriptors.end(), [](double v) { return v != 0.0; }));
}

int CYepReadQuickInfo::hasEnhanced() const
{
  return flag(std::any_of(m_enhancedIndex.begin(), m_enhancedIndex.end(), [](int32_t i) { return i != -1; }));
}

int CYepReadQuickInfo::HasFloatValue(int kind)
{
  // The kinds must stay in step with GetFloatValue. Note the crossed numbering: kind 0 is the
  // values5 column and kind 1 values4.
  switch (kind) {
  case 0: return flag(m_hasValues5);
  case 1: return flag(m_hasValues4);
  case 2: return 2;
  case 3: return HasFifthDescriptorValues();
  default: return 0;
  }
}

int CYepReadQuickInfo::HasIntValue(int kind)
{
  switch (kind) {
  case 0: return 2;
  case 1: return flag(m_hasVersion5Words);
  // MS levels are derived from the parent masses, so the validity of those decides.
  case 2: return flag(m_hasParentMasses);
  case 3: return 1;
  case 4: return HasPolarities();
  case 5: return HasScanModes();
  case 7: return hasEnhanced();
  default: return 0;
  }
}

const EnhancedMSMSDataEx* CYepReadQuickInfo::enhancedAt(int index) const
{
  // The size test comes first and also covers the empty index of an analysis without records. The
  // returned pointer stays valid for this object's life, since m_enhanced is filled only during
  // construction.
  if (static_cast<size_t>(index) >= m_enhancedIndex.size() || m_enhancedIndex[index] == -1) return nullptr;
  return &m_enhanced[m_enhancedIndex[index]];
}

int CYepReadQuickInfo::GetEnhancedNestedList(int kind, int index, std::vector<std::vector<float>>& out)
{
  // Checked before the kind, so a bad index throws even for a kind that would return 0.
  checkIndex(index);
  if (kind < 0 || kind > 2) return 0;
  const EnhancedMSMSDataEx* record = enhancedAt(index);
  if (record == nullptr) return 0;
  // Kinds 0, 1, 2 map to the even vectors 2, 4, 6; GetEnhancedIntList maps the same kinds to the
  // odd ones 1, 3, 5.
  if (kind == 0) record->GetVector2(out);
  if (kind == 1) record->GetVector4(out);
  if (kind == 2) record->GetVector6(out);
  return 2;
}

int CYepReadQuickInfo::GetEnhancedPairList(int kind, int index, std::vector<std::pair<float, float>>& out)
{
  checkIndex(index);
  if (kind != 0) return 0;
  const EnhancedMSMSDataEx* record = enhancedAt(index);
  if (record == nullptr) return 0;
  record->GetVector7(out);
  return 2;
}

int CYepReadQuickInfo::GetEnhancedIntList(int kind, int index, std::vector<int32_t>& out)
{
  checkIndex(index);
  if (kind < 0 || kind > 2) return 0;
  const EnhancedMSMSDataEx* record = enhancedAt(index);
  if (record == nullptr) return 0;
  if (kind == 0) record->GetVector1(out);
  if (kind == 1) record->GetVector3(out);
  if (kind == 2) record->GetVector5(out);
  return 2;
}

int CYepReadQuickInfo::GetEnhancedPair(int kind, int index, std::pair<int32_t, int32_t>& out)
{
  checkIndex(index);
  if (kind != 0 && kind != 1) return 0;
  const EnhancedMSMSDataEx* record = enhancedAt(index);
  if (record == nullptr) return 0;
  // The order is reversed: kind 0 gives members 4 and 5, kind 1 members 2 and 3.
  out = kind == 0 ? record->GetMembers4And5() : record->GetMembers2And3();
  return 2;
}

void CYepReadQuickInfo::GetParentMasses(std::vector<std::vector<double>>& out)
{
  out.clear();
  out.reserve(m_msLevels.size());
  // Bounded by both sizes because the masses are read from the shared list, whose length may
  // differ from that of the columns after a reload.
  for (size_t row = 0; row < m_msLevels.size() && row < m_headers->size(); ++row)
    out.push_back((*m_headers)[row].parentMasses);
}

int CYepReadQuickInfo::GetFloatList(int kind, int index, std::vector<float>& out)
{
  checkIndex(index);
  // A header added after the columns were built passes checkIndex but has no row here, so it
  // yields 0.
  if (kind != 0 || static_cast<size_t>(index) >= m_msLevels.size()) return 0;
  const std::vector<double>& masses = (*m_headers)[index].parentMasses;
  // Narrows the masses to float; GetParentMasses delivers them in full precision.
  out.assign(masses.begin(), masses.end());
  return 2;
}

int CYepReadQuickInfo::GetFloatPair(int kind, int index, float (&out)[2])
{
  checkIndex(index);
  if (kind != 0 || m_massRanges.empty()) return 0;
  out[0] = static_cast<float>(m_massRanges[index].first);
  out[1] = static_cast<float>(m_massRanges[index].second);
  return 2;
}

int CYepReadQuickInfo::GetDoubleValue(int kind, int index, double& out)
{
  checkIndex(index);
  return kind == 0 ? valueAt(m_retentionTimes, index, out) : 0;
}

int CYepReadQuickInfo::GetFloatValue(int kind, int index, float& out)
{
  checkIndex(index);
  switch (kind) {
  case 0: return valueAt(m_values5, index, out);
  case 1: return valueAt(m_values4, index, out);
  case 2: return valueAt(m_totalIntensities, index, out);
  case 3: return valueAt(m_fifthDescriptors, index, out);
  default: return 0;
  }
}

int CYepReadQuickInfo::GetIntValue(int kind, int index, int32_t& out)
{
  checkIndex(index);
  // The kinds are those of HasIntValue, except that kind 3 answers 1 there and has no value here.
  switch (kind) {
  case 0: return valueAt(m_spectrumNumbers, index, out);
  case 1: return valueAt(m_version5Words, index, out);
  case 2: return valueAt(m_msLevels, index, out);
  case 4: return valueAt(m_polarities, index, out);
  case 5: return valueAt(m_scanModes, index, out);
  case 7: {
    const EnhancedMSMSDataEx* record = enhancedAt(index);
    // A spectrum without an enhanced record gives 0 even when HasIntValue(7) reports 2, as that
    // needs just one matched row.
    if (record == nullptr) return 0;
    out = record->GetMember1();
    return 2;
  }
  default: return 0;
  }
}

}  // namespace ZDAL::AIDA::YEP
