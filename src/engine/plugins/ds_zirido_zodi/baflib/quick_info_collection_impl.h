#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "aida/enhanced_msms_data_ex.h"
#include "aida/parameter_value_collection_ex.h"
#include "baflib/acquisition_readable_file.h"
#include "baflib/baf_block.h"
#include "baflib/quick_info_record.h"

namespace ZDAL::AIDA::BAF {

// The quick-info records of all spectra of an analysis, kept column by column. Built from the
// data file's quick-information block (0x0008) or from the table file "analysis.baf_xtr",
// which grows while an acquisition runs and is followed by Update.
//
// Column rule: after every load and Update each column whose length differs from the number
// of spectra is emptied; an empty column is not available. Presence queries (Has...) are true
// when some spectrum's value differs from the column's initialisation value. Single-value
// queries take a 0-based spectrum position (CAIDAInvalidIndexException 32 at or beyond the
// count) and return false for a kind outside their range or an unavailable value.
class CQuickInfoCollectionImpl {
public:
  using ConstantsPtr = std::shared_ptr<NTB::CCalibrationConstants>;
  using HpcPtr = std::shared_ptr<NTB::CHPCData>;
  using FloatPair = std::pair<float, float>;

  // From "analysis.baf_xtr" in the analysis directory; a table that does not open is logged
  // as warning "table open failed" and leaves the collection empty.
  explicit CQuickInfoCollectionImpl(const std::string& analysisDirectory,
                                    CAcquisitionReadableFile::Sleeper sleeper = {});
  // From the quick-information block at the source's position (the data file).
  explicit CQuickInfoCollectionImpl(CONTAINER::IBlockSource& dataFile);

  // Reads the records appended to the table since the last read. A record still being
  // written stops it, to be read whole next time; in a finished table a damaged record, or
  // an incomplete one where the end identifier does not follow, fails with
  // CAIDAContentException 164 naming the file.
  void Update();
  int GetCount() const { return static_cast<int>(m_count); }

  bool HasRetentionTimes() const;
  bool HasVersion5Words() const { return HasIntValue(1); }
  bool HasIntColumn3() const { return HasIntValue(3); }
  bool HasMassRanges() const;
  bool HasValues5() const { return HasFloatValue(0); }
  bool HasValues4() const { return HasFloatValue(1); }
  bool HasTotalIntensities() const { return HasFloatValue(2); }
  bool HasPolarities() const { return HasIntValue(4); }
  bool HasIntColumn6() const { return HasIntValue(6); }
  bool HasScanModes() const { return HasIntValue(5); }
  bool HasFifthDescriptorValues() const { return HasFloatValue(3); }
  bool HasMSLevels() const { return true; }
  bool HasParentMasses() const;
  bool HasCalibrations() const;
  bool HasHPCData() const;

  void GetSpectrumNumbers(std::vector<int32_t>& out) const { out = m_ints[0]; }
  void GetVersion5Words(std::vector<int32_t>& out) const { out = m_ints[1]; }
  void GetRetentionTimes(std::vector<int64_t>& out) const { out = m_retentionTimes; }
  void GetIntColumn3(std::vector<int32_t>& out) const { out = m_ints[3]; }
  void GetMassRanges(std::vector<FloatPair>& out) const { out = m_ranges; }
  void GetValues5(std::vector<float>& out) const { out = m_floats[0]; }
  void GetValues4(std::vector<float>& out) const { out = m_floats[1]; }
  void GetTotalIntensities(std::vector<float>& out) const { out = m_floats[2]; }
  void GetPolarities(std::vector<int32_t>& out) const { out = m_ints[4]; }
  void GetIntColumn6(std::vector<int32_t>& out) const { out = m_ints[6]; }
  void GetScanModes(std::vector<int32_t>& out) const { out = m_ints[5]; }
  void GetFifthDescriptorValues(std::vector<float>& out) const { out = m_floats[3]; }
  void GetMSLevels(std::vector<int32_t>& out) const { out = m_ints[2]; }
  void GetParentMasses(std::vector<std::vector<float>>& out) const { out = m_parentMasses; }
  void GetCalibrationsWithHPC(std::vector<ConstantsPtr>& constants, std::vector<HpcPtr>& hpcData) const;
  void GetCalibrations(std::vector<ConstantsPtr>& constants) const { constants = m_calibrations; }

  bool HasEnhancedNestedList(int kind) const { return kind >= 0 && kind <= 2 && HasMSMSData(); }
  bool HasEnhancedPairList(int kind) const { return kind == 0 && HasMSMSData(); }
  bool HasFloatList(int kind) const { return kind == 0 && HasParentMasses(); }
  bool HasEnhancedIntList(int kind) const { return kind >= 0 && kind <= 2 && HasMSMSData(); }
  bool HasFloatPair(int kind) const { return kind == 0 && HasMassRanges(); }
  bool HasEnhancedPair(int kind) const { return (kind == 0 || kind == 1) && HasMSMSData(); }
  bool HasDoubleValue(int kind) const;
  bool HasFloatValue(int kind) const;
  bool HasIntValue(int kind) const;

  bool GetEnhancedNestedList(int kind, int spectrum, std::vector<std::vector<float>>& out) const;
  bool GetEnhancedPairList(int kind, int spectrum, std::vector<FloatPair>& out) const;
  bool GetFloatList(int kind, int spectrum, std::vector<float>& out) const;
  bool GetEnhancedIntList(int kind, int spectrum, std::vector<int32_t>& out) const;
  bool GetFloatPair(int kind, int spectrum, FloatPair& out) const;
  bool GetEnhancedPair(int kind, int spectrum, std::pair<int32_t, int32_t>& out) const;
  bool GetDoubleValue(int kind, int spectrum, double& out) const;
  bool GetFloatValue(int kind, int spectrum, float& out) const;
  bool GetIntValue(int kind, int spectrum, int32_t& out) const;
  bool HasParameterValue(int key) const;
  bool GetParameterValue(int key, int spectrum, double& out) const;

private:
  // One spectrum's values, appended to the columns only once all of them were read.
  struct Row {
    QuickInfoRecord record;
    std::shared_ptr<EnhancedMSMSDataEx> msms;
    std::shared_ptr<ParameterValueCollectionEx<double>> parameters;
  };

  bool ReadTableStart();
  void ReadTableRecords();
  Row ReadTableRow(CONTAINER::IBlockSource& payload) const;
  void Append(const Row& row);
  void Reserve(size_t count);
  void ApplyColumnRule();
  void CheckSpectrum(int spectrum) const;
  bool HasMSMSData() const;
  const EnhancedMSMSDataEx* MSMSOf(int spectrum) const;

  CAcquisitionReadableFile m_file{CAcquisitionReadableFile::kQuickInfoFile};
  int m_openResult = 120;
  bool m_tableStarted = false;
  size_t m_count = 0;
  std::vector<int64_t> m_retentionTimes;
  std::array<std::vector<int32_t>, 7> m_ints;
  std::array<std::vector<float>, 4> m_floats;
  std::vector<double> m_doubles;
  std::vector<FloatPair> m_ranges;
  std::vector<std::vector<float>> m_parentMasses;
  std::vector<ConstantsPtr> m_calibrations;
  std::vector<HpcPtr> m_hpcData;
  std::vector<int> m_msmsIndex;
  std::vector<int> m_parameterIndex;
  std::vector<EnhancedMSMSDataEx> m_msms;
  std::vector<ParameterValueCollectionEx<double>> m_parameters;
};

}  // namespace ZDAL::AIDA::BAF
