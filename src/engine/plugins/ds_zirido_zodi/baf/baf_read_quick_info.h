#pragma once

#include <memory>
#include <vector>

#include "aida/read_interfaces.h"
#include "baflib/quick_info_collection_impl.h"
#include "ntb/calibrator.h"

namespace ZDAL::AIDA::BAF {

// The quick-info collection as the READ column view: tests give 2 or 0, times come in
// seconds (ticks x tick length in microseconds), single-precision columns widened, and the
// per-row calibrators are built once from the collection's calibrations. The reserved column
// is the spectrum-flag column (integer column 3); the reserved value is a parameter value by
// key. Column getters and Update log failures at level 256 and rethrow them.
class CBafReadQuickInfo : public READ::IQuickInfo {
public:
  // An empty collection fails with CAIDAContentException 145.
  CBafReadQuickInfo(std::shared_ptr<CQuickInfoCollectionImpl> collection, int tickLength);

  int Update() override;
  int GetCount() override;
  void GetSpectrumNumbers(std::vector<int32_t>& out) override;
  int HasRetentionTimes() override;
  void GetRetentionTimes(std::vector<double>& out) override;
  int HasVersion5Words() override;
  void GetVersion5Words(std::vector<int32_t>& out) override;
  int HasReservedColumn() override;
  void GetReservedColumn(std::vector<double>& out) override;
  int HasMassRanges() override;
  // Untouched unless there is one calibrator per range pair.
  void GetMassRanges(std::vector<std::pair<double, double>>& out) override;
  int HasValues5() override;
  void GetValues5(std::vector<double>& out) override;
  int HasValues4() override;
  void GetValues4(std::vector<double>& out) override;
  int HasTotalIntensities() override;
  void GetTotalIntensities(std::vector<double>& out) override;
  int HasPolarities() override;
  void GetPolarities(std::vector<int32_t>& out) override;
  int HasScanModes() override;
  void GetScanModes(std::vector<int32_t>& out) override;
  int HasFifthDescriptorValues() override;
  void GetFifthDescriptorValues(std::vector<double>& out) override;
  int HasMSLevels() override;
  void GetMSLevels(std::vector<int32_t>& out) override;
  int HasParentMasses() override;
  void GetParentMasses(std::vector<std::vector<double>>& out) override;
  int HasCalibrators() override;
  void GetCalibrators(std::vector<NTB::CCalibrator>& out) override;
  int HasEnhancedNestedList(int kind) override;
  int HasEnhancedPairList(int kind) override;
  int HasFloatList(int kind) override;
  int HasEnhancedIntList(int kind) override;
  int HasFloatPair(int kind) override;
  int HasEnhancedPair(int kind) override;
  int HasDoubleValue(int kind) override;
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
  int HasReservedValue(int kind) override;
  int GetReservedValue(int kind, int index, double& out) override;

private:
  void BuildCalibrators();
  void Widen(void (CQuickInfoCollectionImpl::*column)(std::vector<float>&) const, std::vector<double>& out);

  std::shared_ptr<CQuickInfoCollectionImpl> m_collection;
  std::vector<NTB::CCalibrator> m_calibrators;
  bool m_calibratorsBuilt = false;
  int m_tickLength;
};

}  // namespace ZDAL::AIDA::BAF
