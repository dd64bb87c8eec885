#pragma once

#include <memory>
#include <string>
#include <vector>

#include "aida/enhanced_msms_data_ex.h"
#include "aida/read_interfaces.h"
#include "yep/aida_quick_info.h"

namespace ZDAL::AIDA::YEP {

// The quick information of a YEP analysis: columns of header values, one row per spectrum
// header, built once at construction (the parent masses are read from the shared header list
// itself, not copied), and the enhanced MS/MS records of an "extension.baf"
// beside the YEP file, matched to the spectra by number. Value queries check their index
// against the header list (CAIDAInvalidIndexException 32).
class CYepReadQuickInfo : public READ::IQuickInfo {
public:
  using HeaderList = std::vector<AIDAQuickInfo>;

  // Failures (an extension file that exists but does not open or read) leave through the YEP
  // exception translation.
  CYepReadQuickInfo(std::shared_ptr<HeaderList> headers, std::string analysisPath);

  int Update() override { return 0; }
  int GetCount() override { return static_cast<int>(m_headers->size()); }
  void GetSpectrumNumbers(std::vector<int32_t>& out) override { out = m_spectrumNumbers; }
  int HasRetentionTimes() override { return 2; }
  void GetRetentionTimes(std::vector<double>& out) override { out = m_retentionTimes; }
  int HasVersion5Words() override { return flag(m_hasVersion5Words); }
  void GetVersion5Words(std::vector<int32_t>& out) override { out = m_version5Words; }
  int HasReservedColumn() override { return 1; }
  void GetReservedColumn(std::vector<double>&) override {}
  int HasMassRanges() override { return flag(m_hasMassRanges); }
  void GetMassRanges(std::vector<std::pair<double, double>>& out) override { out = m_massRanges; }
  int HasValues5() override { return flag(m_hasValues5); }
  void GetValues5(std::vector<double>& out) override { out = m_values5; }
  int HasValues4() override { return flag(m_hasValues4); }
  void GetValues4(std::vector<double>& out) override { out = m_values4; }
  int HasTotalIntensities() override { return 2; }
  void GetTotalIntensities(std::vector<double>& out) override { out = m_totalIntensities; }
  int HasPolarities() override;
  void GetPolarities(std::vector<int32_t>& out) override { out = m_polarities; }
  int HasScanModes() override;
  void GetScanModes(std::vector<int32_t>& out) override { out = m_scanModes; }
  int HasFifthDescriptorValues() override;
  void GetFifthDescriptorValues(std::vector<double>& out) override { out = m_fifthDescriptors; }
  int HasMSLevels() override { return flag(m_hasParentMasses); }
  void GetMSLevels(std::vector<int32_t>& out) override { out = m_msLevels; }
  int HasParentMasses() override { return flag(m_hasParentMasses); }
  void GetParentMasses(std::vector<std::vector<double>>& out) override;
  int HasCalibrators() override { return 1; }
  void GetCalibrators(std::vector<NTB::CCalibrator>&) override {}
  int HasEnhancedNestedList(int kind) override { return kind >= 0 && kind <= 2 ? hasEnhanced() : 0; }
  int HasEnhancedPairList(int kind) override { return kind == 0 ? hasEnhanced() : 0; }
  int HasFloatList(int kind) override { return kind == 0 ? flag(m_hasParentMasses) : 0; }
  int HasEnhancedIntList(int kind) override { return kind >= 0 && kind <= 2 ? hasEnhanced() : 0; }
  int HasFloatPair(int kind) override { return kind == 0 ? flag(m_hasMassRanges) : 0; }
  int HasEnhancedPair(int kind) override { return kind == 0 || kind == 1 ? hasEnhanced() : 0; }
  int HasDoubleValue(int kind) override { return kind == 0 ? 2 : 0; }
  int HasFloatValue(int kind) override;
  int HasIntValue(int kind) override;
  int GetEnhancedNestedList(int kind, int index, std::vector<std::vector<float>>& out) override;
  int GetEnhancedPairList(int kind, int index, std::vector<std::pair<float, float>>& out) override;
  int GetFloatList(int kind, int index, std::vector<float>& out) override;
  int GetEnhancedIntList(int kind, int index, std::vector<int32_t>& out) override;
  int GetFloatPair(int kind, int index, float (&out)[2]) override;
  int GetEnhancedPair(int kind, int index, std::pair<int32_t, int32_t>& out) override;
  int GetDoubleValue(int kind, int index, double& out) override;
  int GetFloatValue(int kind, int index, float& out) override;
  int GetIntValue(int kind, int index, int32_t& out) override;
  int HasReservedValue(int) override { return 1; }
  int GetReservedValue(int, int, double&) override { return 1; }

  // The position of each spectrum's enhanced record, −1 for none; empty without records.
  const std::vector<int32_t>& EnhancedIndex() const { return m_enhancedIndex; }

private:
  static int flag(bool set) { return set ? 2 : 0; }
  void buildColumns();
  void addDescriptors(const AIDAQuickInfo& header);
  void readEnhancedRecords();
  void checkIndex(int index) const;
  int hasEnhanced() const;
  // The enhanced record of row `index`, null when it has none.
  const EnhancedMSMSDataEx* enhancedAt(int index) const;

  std::shared_ptr<HeaderList> m_headers;
  std::vector<double> m_retentionTimes;
  std::vector<int32_t> m_spectrumNumbers;
  std::vector<double> m_totalIntensities;
  std::vector<std::pair<double, double>> m_massRanges;
  std::vector<double> m_values4;
  std::vector<double> m_values5;
  std::vector<int32_t> m_version5Words;
  std::vector<int32_t> m_polarities;
  std::vector<int32_t> m_scanModes;
  std::vector<double> m_fifthDescriptors;
  std::vector<int32_t> m_msLevels;
  bool m_hasMassRanges = false;
  bool m_hasValues4 = false;
  bool m_hasValues5 = false;
  bool m_hasParentMasses = false;
  bool m_hasVersion5Words = false;
  std::string m_analysisPath;
  std::vector<EnhancedMSMSDataEx> m_enhanced;
  std::vector<int32_t> m_enhancedIndex;
};

}  // namespace ZDAL::AIDA::YEP
