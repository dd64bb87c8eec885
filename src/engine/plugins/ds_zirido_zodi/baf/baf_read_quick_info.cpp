/*
 * Hands the columns of a quick-info collection to READ callers and converts them on the way: ticks
 * become seconds, floats and flags become doubles, and mass ranges pass through calibrators.
 * Presence tests turn the collection's answer into 2 or 0, while the column getters return nothing
 * and fill their output inside ReadGuarded. GetCalibrators and GetMassRanges share one calibrator
 * list, which whichever of them runs first builds. Access by kind and index goes straight to the
 * collection without that guard, so a failure there reaches the caller without the logging step.
 */
#include "baf/baf_read_quick_info.h"

#include "aida/aida_content_exception.h"
#include "baf/baf_read_guard.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr const char* kSource = "BAFReadQuickInfo";

// Makes the calibrator for one row. Null constants still yield a calibrator, left as constructed,
// so the list keeps one entry per row and its positions stay aligned with the mass ranges.
// Otherwise the implementation for the constants' type is created first, then it receives the
// constants, and the HPC data follows when the row has some.
NTB::CCalibrator CalibratorOf(const CQuickInfoCollectionImpl::ConstantsPtr& constants,
                              const CQuickInfoCollectionImpl::HpcPtr& hpcData)
{
  NTB::CCalibrator calibrator(5);
  if (!constants) return calibrator;
  calibrator.CreateImplementation(constants->GetType());
  calibrator.SetCalibConstants(*constants);
  if (hpcData) calibrator.SetHPCData(*hpcData);
  return calibrator;
}

}  // namespace

CBafReadQuickInfo::CBafReadQuickInfo(std::shared_ptr<CQuickInfoCollectionImpl> collection, int tickLength)
    : m_collection(std::move(collection)), m_tickLength(tickLength)
{
  // The test reads the member because the parameter has already been moved from.
  if (!m_collection) throw CAIDAContentException(145, kSource, 42, "CBafReadQuickInfo::CBafReadQuickInfo");
}

int CBafReadQuickInfo::Update()
{
  return ReadGuarded([&] {
    m_collection->Update();
    // The cast makes the lambda return int, and ReadGuarded takes its own return type from the
    // lambda.
    return static_cast<int>(READ::kReadDelivered);
  });
}

int CBafReadQuickInfo::GetCount()
{
  return ReadGuarded([&] { return m_collection->GetCount(); });
}

void CBafReadQuickInfo::GetSpectrumNumbers(std::vector<int32_t>& out)
{
  ReadGuarded([&] { m_collection->GetSpectrumNumbers(out); });
}

int CBafReadQuickInfo::HasRetentionTimes() { return StatusOf(m_collection->HasRetentionTimes()); }

void CBafReadQuickInfo::GetRetentionTimes(std::vector<double>& out)
{
  ReadGuarded([&] {
    std::vector<int64_t> ticks;
    m_collection->GetRetentionTimes(ticks);
    out.resize(ticks.size());
    // Ticks times microseconds per tick, scaled to seconds: 3000 ticks of 1000 microseconds give
    // 3.0. The tick count becomes a double before the multiplication, so the product cannot
    // overflow an integer.
    for (size_t i = 0; i < ticks.size(); ++i) out[i] = static_cast<double>(ticks[i]) * m_tickLength * 0.000001;
  });
}

int CBafReadQuickInfo::HasVersion5Words() { return StatusOf(m_collection->HasVersion5Words()); }

void CBafReadQuickInfo::GetVersion5Words(std::vector<int32_t>& out)
{
  ReadGuarded([&] { m_collection->GetVersion5Words(out); });
}

int CBafReadQuickInfo::HasReservedColumn() { return StatusOf(m_collection->HasIntColumn3()); }

void CBafReadQuickInfo::GetReservedColumn(std::vector<double>& out)
{
  ReadGuarded([&] {
    std::vector<int32_t> flags;
    m_collection->GetIntColumn3(flags);
    // Replaces whatever the caller's vector held; a 32-bit integer fits a double exactly.
    out.assign(flags.begin(), flags.end());
  });
}

int CBafReadQuickInfo::HasMassRanges()
{
  // The stored ranges are not masses yet and need a calibrator to become so, hence both columns
  // must be present.
  return StatusOf(m_collection->HasMassRanges() && m_collection->HasCalibrations());
}

void CBafReadQuickInfo::GetMassRanges(std::vector<std::pair<double, double>>& out)
{
  ReadGuarded([&] {
    std::vector<CQuickInfoCollectionImpl::FloatPair> ranges;
    m_collection->GetMassRanges(ranges);
    BuildCalibrators();
    // Ranges and calibrators are matched by position. With 10 ranges and 9 calibrators the pairing
    // would be unreliable and the loop would read past the last calibrator.
    if (ranges.size() != m_calibrators.size()) return;
    out.resize(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
      NTB::CCalibrator& calibrator = m_calibrators[i];
      // Both ends go through the row's own calibrator in two steps, index to raw value and raw
      // value to mass. They keep their stored order; nothing sorts them after the conversion.
      out[i] = {calibrator.RawToMass(calibrator.DIndexToRaw(ranges[i].first)),
                calibrator.RawToMass(calibrator.DIndexToRaw(ranges[i].second))};
    }
  });
}

// Shared body of the getters whose column is stored in single precision. The caller passes the
// collection's getter as a member pointer; the values are read into a float vector and then
// copied, which loses nothing because a double holds any float exactly.
void CBafReadQuickInfo::Widen(void (CQuickInfoCollectionImpl::*column)(std::vector<float>&) const,
                              std::vector<double>& out)
{
  ReadGuarded([&] {
    std::vector<float> values;
    ((*m_collection).*column)(values);
    out.assign(values.begin(), values.end());
  });
}

int CBafReadQuickInfo::HasValues5() { return StatusOf(m_collection->HasValues5()); }
void CBafReadQuickInfo::GetValues5(std::vector<double>& out) { Widen(&CQuickInfoCollectionImpl::GetValues5, out); }
int CBafReadQuickInfo::HasValues4() { return StatusOf(m_collection->HasValues4()); }
void CBafReadQuickInfo::GetValues4(std::vector<double>& out) { Widen(&CQuickInfoCollectionImpl::GetValues4, out); }
int CBafReadQuickInfo::HasTotalIntensities() { return StatusOf(m_collection->HasTotalIntensities()); }
void CBafReadQuickInfo::GetTotalIntensities(std::vector<double>& out)
{
  Widen(&CQuickInfoCollectionImpl::GetTotalIntensities, out);
}
int CBafReadQuickInfo::HasPolarities() { return StatusOf(m_collection->HasPolarities()); }
void CBafReadQuickInfo::GetPolarities(std::vector<int32_t>& out)
{
  ReadGuarded([&] { m_collection->GetPolarities(out); });
}
int CBafReadQuickInfo::HasScanModes() { return StatusOf(m_collection->HasScanModes()); }
void CBafReadQuickInfo::GetScanModes(std::vector<int32_t>& out)
{
  ReadGuarded([&] { m_collection->GetScanModes(out); });
}
int CBafReadQuickInfo::HasFifthDescriptorValues() { return StatusOf(m_collection->HasFifthDescriptorValues()); }
void CBafReadQuickInfo::GetFifthDescriptorValues(std::vector<double>& out)
{
  Widen(&CQuickInfoCollectionImpl::GetFifthDescriptorValues, out);
}
int CBafReadQuickInfo::HasMSLevels() { return StatusOf(m_collection->HasMSLevels()); }
void CBafReadQuickInfo::GetMSLevels(std::vector<int32_t>& out)
{
  ReadGuarded([&] { m_collection->GetMSLevels(out); });
}
int CBafReadQuickInfo::HasParentMasses() { return StatusOf(m_collection->HasParentMasses()); }

void CBafReadQuickInfo::GetParentMasses(std::vector<std::vector<double>>& out)
{
  ReadGuarded([&] {
    std::vector<std::vector<float>> masses;
    m_collection->GetParentMasses(masses);
    // A row without parent masses stays as an empty inner vector, so positions still match the
    // rows: rows with 1, 0 and 2 masses give three vectors of those sizes.
    out.resize(masses.size());
    for (size_t i = 0; i < masses.size(); ++i) out[i].assign(masses[i].begin(), masses[i].end());
  });
}

int CBafReadQuickInfo::HasCalibrators() { return StatusOf(m_collection->HasCalibrations()); }

void CBafReadQuickInfo::GetCalibrators(std::vector<NTB::CCalibrator>& out)
{
  ReadGuarded([&] {
    BuildCalibrators();
    // Copied rather than moved, because GetMassRanges goes on using the member list.
    out = m_calibrators;
  });
}

// Fills m_calibrators with one calibrator per row of constants. It has no guard of its own, since
// both callers run it inside ReadGuarded. The list grows in a local vector and the flag is set
// last, so a failure on the way leaves the member as it was and the next call starts again.
void CBafReadQuickInfo::BuildCalibrators()
{
  // A flag rather than a test for an empty list, so a collection that yields no calibrations is
  // also read just once.
  if (m_calibratorsBuilt) return;
  std::vector<CQuickInfoCollectionImpl::ConstantsPtr> constants;
  std::vector<CQuickInfoCollectionImpl::HpcPtr> hpcData;
  if (m_collection->HasHPCData()) {
    m_collection->GetCalibrationsWithHPC(constants, hpcData);
    // The loop below indexes both lists with one counter, so they must have equal length.
    if (constants.size() != hpcData.size())
      throw CAIDAContentException(69, kSource, 561, "CBafReadQuickInfo::InitCalibrators");
  } else {
    m_collection->GetCalibrations(constants);
    // Fills the list with null pointers, so hpcData[i] is valid for each row and CalibratorOf
    // skips the HPC step.
    hpcData.resize(constants.size());
  }
  std::vector<NTB::CCalibrator> calibrators;
  calibrators.reserve(constants.size());
  for (size_t i = 0; i < constants.size(); ++i) calibrators.push_back(CalibratorOf(constants[i], hpcData[i]));
  m_calibrators = std::move(calibrators);
  m_calibratorsBuilt = true;
}

int CBafReadQuickInfo::HasEnhancedNestedList(int kind) { return StatusOf(m_collection->HasEnhancedNestedList(kind)); }
int CBafReadQuickInfo::HasEnhancedPairList(int kind) { return StatusOf(m_collection->HasEnhancedPairList(kind)); }
int CBafReadQuickInfo::HasFloatList(int kind) { return StatusOf(m_collection->HasFloatList(kind)); }
int CBafReadQuickInfo::HasEnhancedIntList(int kind) { return StatusOf(m_collection->HasEnhancedIntList(kind)); }
int CBafReadQuickInfo::HasFloatPair(int kind) { return StatusOf(m_collection->HasFloatPair(kind)); }
int CBafReadQuickInfo::HasEnhancedPair(int kind) { return StatusOf(m_collection->HasEnhancedPair(kind)); }
int CBafReadQuickInfo::HasDoubleValue(int kind)
{
  // Kind 0 is answered here without asking the collection. GetDoubleValue makes the same test, so
  // the presence test and the getter agree.
  if (kind == 0) return READ::kReadAbsent;
  return StatusOf(m_collection->HasDoubleValue(kind));
}
int CBafReadQuickInfo::HasFloatValue(int kind) { return StatusOf(m_collection->HasFloatValue(kind)); }
int CBafReadQuickInfo::HasIntValue(int kind) { return StatusOf(m_collection->HasIntValue(kind)); }

// The status comes from the flag the collection returns, not from the content of the output: a
// list reported as read gives 2 even when it is empty. The other getters by kind and index work
// the same way.
int CBafReadQuickInfo::GetEnhancedNestedList(int kind, int index, std::vector<std::vector<float>>& out)
{
  return StatusOf(m_collection->GetEnhancedNestedList(kind, index, out));
}

int CBafReadQuickInfo::GetEnhancedPairList(int kind, int index, std::vector<std::pair<float, float>>& out)
{
  return StatusOf(m_collection->GetEnhancedPairList(kind, index, out));
}

int CBafReadQuickInfo::GetFloatList(int kind, int index, std::vector<float>& out)
{
  return StatusOf(m_collection->GetFloatList(kind, index, out));
}

int CBafReadQuickInfo::GetEnhancedIntList(int kind, int index, std::vector<int32_t>& out)
{
  return StatusOf(m_collection->GetEnhancedIntList(kind, index, out));
}

int CBafReadQuickInfo::GetFloatPair(int kind, int index, float (&out)[2])
{
  // The collection fills a pair while the interface wants an array, so the values pass through a
  // local. The caller's array is written only after a successful read.
  CQuickInfoCollectionImpl::FloatPair pair;
  if (!m_collection->GetFloatPair(kind, index, pair)) return READ::kReadAbsent;
  out[0] = pair.first;
  out[1] = pair.second;
  return READ::kReadDelivered;
}

int CBafReadQuickInfo::GetEnhancedPair(int kind, int index, std::pair<int32_t, int32_t>& out)
{
  return StatusOf(m_collection->GetEnhancedPair(kind, index, out));
}

int CBafReadQuickInfo::GetDoubleValue(int kind, int index, double& out)
{
  if (kind == 0) return READ::kReadAbsent;
  return StatusOf(m_collection->GetDoubleValue(kind, index, out));
}

int CBafReadQuickInfo::GetFloatValue(int kind, int index, float& out)
{
  return StatusOf(m_collection->GetFloatValue(kind, index, out));
}

int CBafReadQuickInfo::GetIntValue(int kind, int index, int32_t& out)
{
  return StatusOf(m_collection->GetIntValue(kind, index, out));
}

int CBafReadQuickInfo::HasReservedValue(int kind) { return StatusOf(m_collection->HasParameterValue(kind)); }

int CBafReadQuickInfo::GetReservedValue(int kind, int index, double& out)
{
  return StatusOf(m_collection->GetParameterValue(kind, index, out));
}

}  // namespace ZDAL::AIDA::BAF
