#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "aida/parameter_types.h"
#include "aidacontainer/i_block_source.h"
#include "baflib/baf_block.h"
#include "baflib/typed_var_tab_value_block.h"
#include "baflib/var_tab_desc_block.h"
#include "baflib/var_tab_string_block.h"
#include "baflib/var_tab_value_block.h"
#include "ntb/calibration_constants.h"
#include "ntb/hpc_data.h"

namespace ZDAL::AIDA::BAF {

// The acquisition condition of one spectrum (block 0x2002, 40-byte fixed part): condition
// keys A (segment) and B (spectrum), three codes (255 unset), an f32 value (-1.0 unset) and,
// in its nested region, at most one each of the value and text tables (0x0001, 0x0002), the
// calibration (0x0006), the parent masses (0x0005) and the typed tables (0x0011 to 0x0013),
// the first of each type. Parameter outputs that no table fills keep what the caller passed.
class CSpectrumConditionImpl {
public:
  using ConstantsPtr = std::shared_ptr<NTB::CCalibrationConstants>;
  using HpcPtr = std::shared_ptr<NTB::CHPCData>;

  explicit CSpectrumConditionImpl(std::shared_ptr<const VarTabDescBlock::TypeList> types);

  // Reads the block at the source's position; failures are the block readers'.
  void Read(CONTAINER::IBlockSource& source);

  uint32_t GetConditionKeyA() const { return m_block.U32(12); }
  uint32_t GetConditionKeyB() const { return m_block.U32(16); }
  // Without a calibration block: CAIDACalibrationException 1 "invalid calibration" (logged
  // at level 256 and thrown). Either output may come back empty.
  void GetCalibration(ConstantsPtr& constants, HpcPtr& hpcData) const;
  void GetCalibrationConstants(ConstantsPtr& constants) const;
  void GetMSMSParameters(std::vector<float>& out) const { out = m_parentMasses; }
  uint64_t GetStoredValue() const { return m_block.U64(24); }
  int GetFirstCode() const { return m_block.U8(32); }
  int GetSecondCode() const { return m_block.U8(33); }
  int GetThirdCode() const { return m_block.U8(34); }
  float GetFloatValue() const { return m_block.F32(36); }

  void GetStringLists(ParameterValues<std::vector<std::string>>& out) const;
  void GetDoubleLists(ParameterValues<std::vector<double>>& out) const;
  void GetIntLists(ParameterValues<std::vector<int>>& out) const;
  void GetStringParameters(ParameterValues<std::string>& out) const;
  void GetDoubleParameters(ParameterValues<double>& out) const;
  void GetIntParameters(ParameterValues<int>& out) const;

private:
  void ReadCalibration(CONTAINER::IBlockSource& source, uint64_t position);
  void ReadParentMasses(CONTAINER::IBlockSource& source, uint64_t position);

  CBafBlock m_block;
  std::shared_ptr<const VarTabDescBlock::TypeList> m_types;
  std::shared_ptr<VarTabValueBlock> m_values;
  std::shared_ptr<VarTabStringBlock> m_texts;
  bool m_hasCalibration = false;
  ConstantsPtr m_constants;
  HpcPtr m_hpcData;
  std::vector<float> m_parentMasses;
  std::shared_ptr<TypedVarTabValueBlock<int32_t>> m_typedInts;
  std::shared_ptr<TypedVarTabValueBlock<double>> m_typedDoubles;
  std::shared_ptr<TypedVarTabValueBlock<std::string>> m_typedTexts;
  std::recursive_mutex m_lock;
};

}  // namespace ZDAL::AIDA::BAF
