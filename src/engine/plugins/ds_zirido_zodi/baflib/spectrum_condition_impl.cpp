/*
 * Reads one spectrum condition block with the tables, calibration and parent masses nested in it,
 * and answers queries from what it kept. The constructor puts unset values into the fixed part;
 * Read replaces that part, scans the nested region once for the first block of each known type,
 * then reads each block found. The queries go no further than these members and never return to
 * the source, so Read has to come first for them to have content. Parameter queries hand one table
 * to the converter, and calibration queries hand out the shared pointers stored by Read.
 */
#include "baflib/spectrum_condition_impl.h"

#include <cstring>

#include "aida/aida_calibration_exception.h"
#include "aida/aida_log.h"
#include "baflib/baf_util.h"
#include "baflib/calibrator_serializer.h"
#include "baflib/parameter_table_converter.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr uint16_t kSpectrumCondition = 0x2002;
constexpr uint16_t kValueTable = 0x0001;
constexpr uint16_t kTextTable = 0x0002;
constexpr uint16_t kCalibration = 0x0006;
constexpr uint16_t kParentMasses = 0x0005;
constexpr uint16_t kTypedInts = 0x0011;
constexpr uint16_t kTypedDoubles = 0x0012;
constexpr uint16_t kTypedTexts = 0x0013;
constexpr uint16_t kNoCalibrator = 0xFFFF;

}  // namespace

CSpectrumConditionImpl::CSpectrumConditionImpl(std::shared_ptr<const VarTabDescBlock::TypeList> types)
    : m_types(std::move(types))
{
  // The accessors in the header read straight from these bytes, so a condition that was never read
  // still answers: both keys 0, the three codes at +32 to +34 as 255 and the float as -1.0. The
  // float at +36 takes the last 4 of the 40 bytes.
  m_block.fixed.assign(FixedPartSize(kSpectrumCondition), 0);
  std::memset(m_block.fixed.data() + 32, 0xFF, 3);
  const float unset = -1.0f;
  std::memcpy(m_block.fixed.data() + 36, &unset, sizeof unset);
}

void CSpectrumConditionImpl::Read(CONTAINER::IBlockSource& source)
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  ReadBlock(source, m_block, kSpectrumCondition);
  // The offset of the nested region counts from the block's start. Zero means there is no such
  // region, so only the fixed part is taken over.
  const uint32_t nested = m_block.U32(8);
  if (nested == 0) return;
  RequireInside(nested, 0, m_block.Size());
  BlockMap blocks = ScanBlocks(source, m_block.start + nested, m_block.End(),
                               {{kValueTable, kTextTable, kCalibration, kParentMasses, kTypedInts, kTypedDoubles, kTypedTexts}, {}});
  m_values = ReadFirstTable<VarTabValueBlock>(source, blocks, kValueTable);
  m_texts = ReadFirstTable<VarTabStringBlock>(source, blocks, kTextTable);
  if (const auto calibration = FindBlock(blocks, kCalibration)) ReadCalibration(source, *calibration);
  if (const auto parentMasses = FindBlock(blocks, kParentMasses)) ReadParentMasses(source, *parentMasses);
  m_typedInts = ReadFirstTable<TypedVarTabValueBlock<int32_t>>(source, blocks, kTypedInts);
  m_typedDoubles = ReadFirstTable<TypedVarTabValueBlock<double>>(source, blocks, kTypedDoubles);
  m_typedTexts = ReadFirstTable<TypedVarTabValueBlock<std::string>>(source, blocks, kTypedTexts);
}

void CSpectrumConditionImpl::ReadCalibration(CONTAINER::IBlockSource& source, uint64_t position)
{
  source.Seek(position);
  CBafBlock block;
  ReadBlock(source, block, kCalibration);
  // Set before the calibrator id is looked at, so a calibration block with id 0xFFFF still counts
  // as present: GetCalibration then succeeds and hands out whatever pointers are stored, which are
  // null after a first read.
  m_hasCalibration = true;
  const uint16_t calibratorId = block.U16(12);
  if (calibratorId == kNoCalibrator) return;
  CalibratorSerializer::Read(calibratorId, block.U16(14), source, m_constants, m_hpcData, block.End());
}

void CSpectrumConditionImpl::ReadParentMasses(CONTAINER::IBlockSource& source, uint64_t position)
{
  source.Seek(position);
  CBafBlock block;
  ReadBlock(source, block, kParentMasses);
  // The offset is a u32 at +8 and the count a single byte at +12, so a block holds at most 255
  // masses.
  m_parentMasses = ReadArray<float>(source, block.start, block.Size(), block.U32(8), block.U8(12));
  source.Seek(block.End());
}

void CSpectrumConditionImpl::GetCalibration(ConstantsPtr& constants, HpcPtr& hpcData) const
{
  // At this level the log call also throws, so the outputs are assigned only when a calibration
  // block was read.
  if (!m_hasCalibration) {
    CAIDALog::Instance().LogException(
        CAIDACalibrationException(1, "SpectrumConditionImpl", 279, "invalid calibration", 5, 1), kAidaLogError);
  }
  constants = m_constants;
  hpcData = m_hpcData;
}

void CSpectrumConditionImpl::GetCalibrationConstants(ConstantsPtr& constants) const
{
  HpcPtr ignored;
  GetCalibration(constants, ignored);
}

// The list queries use the typed tables alone. A missing table is passed on as null, which leaves
// the output as the caller gave it.
void CSpectrumConditionImpl::GetStringLists(ParameterValues<std::vector<std::string>>& out) const
{
  ParameterTableConverter::ToLists(m_typedTexts.get(), out);
}

void CSpectrumConditionImpl::GetDoubleLists(ParameterValues<std::vector<double>>& out) const
{
  ParameterTableConverter::ToLists(m_typedDoubles.get(), out);
}

void CSpectrumConditionImpl::GetIntLists(ParameterValues<std::vector<int>>& out) const
{
  ParameterTableConverter::ToLists(m_typedInts.get(), out);
}

void CSpectrumConditionImpl::GetStringParameters(ParameterValues<std::string>& out) const
{
  // The text table wins as a whole: the typed table is used only when no text table exists, and
  // the two are never merged.
  if (m_texts) return ParameterTableConverter::ToParameters(m_texts.get(), m_types.get(), out);
  ParameterTableConverter::ToParameters(m_typedTexts.get(), out);
}

void CSpectrumConditionImpl::GetDoubleParameters(ParameterValues<double>& out) const
{
  // The one value table serves both the double and the int query, so the converter also gets the
  // (key, data type) list. The typed table needs no list, since its element type is fixed.
  if (m_values) return ParameterTableConverter::ToParameters(m_values.get(), m_types.get(), out);
  ParameterTableConverter::ToParameters(m_typedDoubles.get(), out);
}

void CSpectrumConditionImpl::GetIntParameters(ParameterValues<int>& out) const
{
  if (m_values) return ParameterTableConverter::ToParameters(m_values.get(), m_types.get(), out);
  ParameterTableConverter::ToParameters(m_typedInts.get(), out);
}

}  // namespace ZDAL::AIDA::BAF
