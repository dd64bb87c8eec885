#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "aida/condition_key.h"
#include "aidacontainer/i_block_source.h"
#include "baflib/baf_block.h"
#include "baflib/var_tab_definition_helper.h"
#include "ntb/calibration_constants.h"
#include "ntb/hpc_data.h"
#include "zfl/date_time.h"

namespace ZDAL::AIDA::BAF {

// A reference calibration of the meta information: calibrator and extension ID (0xFFFF
// before reading or when none is stored), constants, HPC data and its condition key.
struct RefCalibration {
  uint32_t calibratorId = 0xFFFF;
  uint32_t extensionId = 0xFFFF;
  uint64_t serializedLength = 0;
  std::shared_ptr<NTB::CCalibrationConstants> constants;
  std::shared_ptr<NTB::CHPCData> hpcData;
  READ::ConditionKey key;
};

// The instrument family record of the analysis description.
struct InstrumentFamily {
  uint16_t familyCode = 0;
  uint16_t reserved = 0;
  float version = 0.0f;
  float furtherValue = 0.0f;
};

// The analysis meta information (block 0x3001): acquisition date, analysis name and the
// nested analysis description (0x3003), parameter description (0x3002) and reference
// calibrations (0x0006).
class CAnalysisMetaInfoImpl {
public:
  struct ReferenceCalibrator {
    READ::ConditionKey key;
    std::shared_ptr<NTB::CCalibrationConstants> constants;
    std::shared_ptr<NTB::CHPCData> hpcData;
  };
  struct ReferenceConstants {
    READ::ConditionKey key;
    std::shared_ptr<NTB::CCalibrationConstants> constants;
  };

  // Reads the block at the source's position; short reads and foreign blocks fail as
  // content failures, unknown calibrator IDs with the serialiser's failures.
  void Read(CONTAINER::IBlockSource& source);

  void GetParameterNameMap(std::map<std::string, int>& out);
  void GetStringArrayParameterDefinitions(VarTabDefinitionHelper::DefinitionMap<std::vector<std::string>>& out);
  void GetDoubleArrayParameterDefinitions(VarTabDefinitionHelper::DefinitionMap<std::vector<double>>& out);
  void GetIntArrayParameterDefinitions(VarTabDefinitionHelper::DefinitionMap<std::vector<int>>& out);
  void GetStringParameterDefinitions(VarTabDefinitionHelper::DefinitionMap<std::string>& out);
  void GetDoubleParameterDefinitions(VarTabDefinitionHelper::DefinitionMap<double>& out);
  void GetIntParameterDefinitions(VarTabDefinitionHelper::DefinitionMap<int>& out);
  void GetParameterDefinitionEntries(VarTabDefinitionHelper::EntryMap& out);
  std::shared_ptr<const VarTabDescBlock::TypeList> GetVariableTypes();

  void GetAnalysisName(std::string& out) const { out = m_name; }
  InstrumentFamily GetInstrumentFamily() const;
  // The empty date-time when the stored fields are not a valid date and time.
  ZFL::GENERIC::DateTime GetAcquisitionDateTime() const;
  uint32_t GetAnalysisId() const { return m_fixed.U32(28); }
  uint32_t GetTimeTickLength() const { return m_fixed.U32(32); }
  uint64_t GetMetaValue36() const { return m_fixed.U64(36); }
  uint32_t GetMetaNumber44() const { return m_fixed.U32(44); }
  uint32_t GetReaderValue20() const { return m_fixed.U32(20); }
  void GetInstrumentName(std::string& out) const { out = m_texts[1]; }
  void GetOperatorName(std::string& out) const { out = m_texts[2]; }
  void GetRegistrationText1(std::string& out) const { out = m_texts[3]; }
  void GetRegistrationText2(std::string& out) const { out = m_texts[4]; }
  void GetMethodName(std::string& out) const { out = m_texts[5]; }
  void GetDescriptionText6(std::string& out) const { out = m_texts[6]; }
  void GetSampleName(std::string& out) const { out = m_texts[8]; }
  void GetDescriptionText9(std::string& out) const { out = m_texts[9]; }
  void GetDescriptionText7(std::string& out) const { out = m_texts[7]; }
  uint16_t GetDescriptionNumber48() const { return m_description.U16(48); }
  int GetIonSourceType() const { return m_description.U8(50); }
  bool HasReferenceCalibrators() const { return !m_references.empty(); }
  void GetReferenceCalibrators(std::vector<ReferenceCalibrator>& out) const;
  void GetReferenceCalibratorConstants(std::vector<ReferenceConstants>& out) const;

private:
  void ReadDescription(CONTAINER::IBlockSource& source, uint64_t position);
  void ReadReference(CONTAINER::IBlockSource& source, uint64_t position);

  CBafBlock m_fixed;
  std::string m_name;
  CBafBlock m_description;
  std::vector<std::string> m_texts = std::vector<std::string>(10);
  std::shared_ptr<VarTabDescBlock> m_parameters;
  std::vector<std::shared_ptr<RefCalibration>> m_references;
  std::recursive_mutex m_lock;
};

}  // namespace ZDAL::AIDA::BAF
