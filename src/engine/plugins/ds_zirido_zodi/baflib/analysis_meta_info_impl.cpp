/*
 * Decodes the meta information block of an analysis and answers queries from the decoded copy.
 * Read takes the fixed part and the name, then scans the nested area for the description, the
 * parameter description and any number of reference calibrations, each of which is read from its
 * own position. The getters pick values out of the kept fixed parts by byte offset or pass the
 * parameter block to VarTabDefinitionHelper, so they give defaults or stored leftovers until Read
 * has filled the members. Calibration constants and HPC data are handed out as shared pointers,
 * not as copies.
 */
#include "baflib/analysis_meta_info_impl.h"


#include "aida/aida_calibration_exception.h"
#include "aida/aida_log.h"
#include "baflib/baf_util.h"
#include "baflib/calibrator_serializer.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr uint16_t kMetaInfo = 0x3001;
constexpr uint16_t kDescription = 0x3003;
constexpr uint16_t kParameterDescription = 0x3002;
constexpr uint16_t kCalibration = 0x0006;
constexpr uint16_t kNoCalibrator = 0xFFFF;

}  // namespace

void CAnalysisMetaInfoImpl::Read(CONTAINER::IBlockSource& source)
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  ReadBlock(source, m_fixed, kMetaInfo);
  const uint64_t size = m_fixed.Size();
  m_name = ReadString(source, m_fixed.start, size, m_fixed.U32(12), m_fixed.U16(24));
  const uint32_t nested = m_fixed.U32(16);
  // An offset of 0 stands for no nested blocks; the description, parameters and references then
  // keep the state they had before the call.
  if (nested == 0) return;
  // The offset comes from the file, so it is checked against the block size before the scan starts
  // there.
  RequireInside(nested, 0, size);
  // The types in the first list are looked up singly below, while the calibration type may occur
  // several times and is collected in full.
  BlockMap blocks =
      ScanBlocks(source, m_fixed.start + nested, m_fixed.End(), {{kDescription, kParameterDescription}, {kCalibration}});
  if (const auto description = FindBlock(blocks, kDescription)) ReadDescription(source, *description);
  if (const auto parameters = FindBlock(blocks, kParameterDescription)) {
    // The scan has moved the source, so each nested reader must seek to its block first.
    source.Seek(*parameters);
    m_parameters = std::make_shared<VarTabDescBlock>();
    m_parameters->Read(source);
  }
  // Cleared before refilling, so reading again does not append a second set.
  m_references.clear();
  for (const uint64_t position : TakeAll(blocks, kCalibration)) ReadReference(source, position);
}

void CAnalysisMetaInfoImpl::ReadDescription(CONTAINER::IBlockSource& source, uint64_t position)
{
  source.Seek(position);
  CBafBlock description;
  ReadBlock(source, description, kDescription);
  std::vector<uint32_t> offsets;
  // The ten text offsets are 32-bit values at 8, 12 and so on up to 44; their order fixes the
  // indices the text getters use, for example m_texts[5] from offset 28.
  for (size_t i = 0; i < 10; ++i) offsets.push_back(description.U32(8 + 4 * i));
  m_texts = ReadImpliedStrings(source, description.start, description.Size(), offsets);
  // Stored last, so a failure while reading the block or its texts leaves the earlier description
  // in place.
  m_description = description;
}

void CAnalysisMetaInfoImpl::ReadReference(CONTAINER::IBlockSource& source, uint64_t position)
{
  source.Seek(position);
  CBafBlock block;
  ReadBlock(source, block, kCalibration);
  auto reference = std::make_shared<RefCalibration>();
  reference->calibratorId = block.U16(12);
  reference->extensionId = block.U16(14);
  // The ID 0xFFFF means that no calibrator follows. Such a reference is still added to the list,
  // with empty constants and HPC data, so users of the list must expect null pointers.
  if (reference->calibratorId != kNoCalibrator) {
    const uint64_t start = source.Tell();
    CalibratorSerializer::ReadReference(static_cast<uint16_t>(reference->calibratorId),
                                        static_cast<uint16_t>(reference->extensionId), source, reference->constants,
                                        reference->key, reference->hpcData, block.End());
    // The length is what the serialiser consumed: a start at 1016 and an end at 1100 give 84.
    reference->serializedLength = source.Tell() - start;
  }
  m_references.push_back(reference);
}

void CAnalysisMetaInfoImpl::GetParameterNameMap(std::map<std::string, int>& out)
{
  // Without a parameter description block the helper receives a null pointer; the other definition
  // getters below do the same.
  VarTabDefinitionHelper::GetParameterNameMap(m_parameters.get(), out);
}

void CAnalysisMetaInfoImpl::GetStringArrayParameterDefinitions(
    VarTabDefinitionHelper::DefinitionMap<std::vector<std::string>>& out)
{
  VarTabDefinitionHelper::GetStringArrayParameterDefinitions(m_parameters.get(), out);
}

void CAnalysisMetaInfoImpl::GetDoubleArrayParameterDefinitions(
    VarTabDefinitionHelper::DefinitionMap<std::vector<double>>& out)
{
  VarTabDefinitionHelper::GetDoubleArrayParameterDefinitions(m_parameters.get(), out);
}

void CAnalysisMetaInfoImpl::GetIntArrayParameterDefinitions(VarTabDefinitionHelper::DefinitionMap<std::vector<int>>& out)
{
  VarTabDefinitionHelper::GetIntArrayParameterDefinitions(m_parameters.get(), out);
}

void CAnalysisMetaInfoImpl::GetStringParameterDefinitions(VarTabDefinitionHelper::DefinitionMap<std::string>& out)
{
  VarTabDefinitionHelper::GetStringParameterDefinitions(m_parameters.get(), out);
}

void CAnalysisMetaInfoImpl::GetDoubleParameterDefinitions(VarTabDefinitionHelper::DefinitionMap<double>& out)
{
  VarTabDefinitionHelper::GetDoubleParameterDefinitions(m_parameters.get(), out);
}

void CAnalysisMetaInfoImpl::GetIntParameterDefinitions(VarTabDefinitionHelper::DefinitionMap<int>& out)
{
  VarTabDefinitionHelper::GetIntParameterDefinitions(m_parameters.get(), out);
}

void CAnalysisMetaInfoImpl::GetParameterDefinitionEntries(VarTabDefinitionHelper::EntryMap& out)
{
  VarTabDefinitionHelper::GetParameterDefinitionEntries(m_parameters.get(), out);
}

std::shared_ptr<const VarTabDescBlock::TypeList> CAnalysisMetaInfoImpl::GetVariableTypes()
{
  // Null when no parameter description was read; segment and spectrum conditions are built with
  // this result.
  return m_parameters ? m_parameters->GetVariableTypes() : nullptr;
}

InstrumentFamily CAnalysisMetaInfoImpl::GetInstrumentFamily() const
{
  // The record occupies bytes 52 to 63 of the description: two 16-bit values followed by two
  // floats.
  InstrumentFamily family;
  family.familyCode = m_description.U16(52);
  family.reserved = m_description.U16(54);
  family.version = m_description.F32(56);
  family.furtherValue = m_description.F32(60);
  return family;
}

ZFL::GENERIC::DateTime CAnalysisMetaInfoImpl::GetAcquisitionDateTime() const
{
  try {
    // The fields lie in the block in another order than the constructor takes them, so the offsets
    // must not be sorted. The 16-bit values at 50 and 52 are cast to signed, which lets negative
    // values survive.
    const ZFL::GENERIC::DateTimeValue value(static_cast<int16_t>(m_fixed.U16(50)), m_fixed.U8(49), m_fixed.U8(48),
                                            m_fixed.U8(58), m_fixed.U8(57), m_fixed.U8(56), m_fixed.U16(54));
    return ZFL::GENERIC::DateTime(value, static_cast<int16_t>(m_fixed.U16(52)));
  } catch (const ZFL::GENERIC::CZflSuppException&) {
    // An invalid stored date gives the empty date-time instead of an error, so the rest of the
    // meta information stays usable.
    return {};
  }
}

void CAnalysisMetaInfoImpl::GetReferenceCalibrators(std::vector<ReferenceCalibrator>& out) const
{
  out.clear();
  out.reserve(m_references.size());
  for (const auto& reference : m_references) {
    if (!reference) {
      CAIDALog::Instance().LogException(
          CAIDACalibrationException(1, "AnalysisMetaInfoImpl", 0, "invalid calibration", 5, 1), kAidaLogError);
    }
    out.push_back({reference->key, reference->constants, reference->hpcData});
  }
}

void CAnalysisMetaInfoImpl::GetReferenceCalibratorConstants(std::vector<ReferenceConstants>& out) const
{
  // Built from the full list so that both getters agree on order and number of entries; only the
  // HPC data is dropped.
  std::vector<ReferenceCalibrator> calibrators;
  GetReferenceCalibrators(calibrators);
  out.clear();
  for (const ReferenceCalibrator& calibrator : calibrators) out.push_back({calibrator.key, calibrator.constants});
}

}  // namespace ZDAL::AIDA::BAF
