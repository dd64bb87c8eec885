/*
 * Loads a peak record into six arrays of doubles and answers queries from them, converting index
 * positions through the calibrator on request. The form held in m_form decides whether the array
 * queries deliver anything; it is set by ReadRecord and not by the header alone. The header values
 * are served straight from the block, whether or not there are peaks.
 */
#include "baflib/line_spectrum_impl.h"

#include <cstring>

#include "aida/aida_calibration_exception.h"
#include "aida/aida_log.h"
#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr uint16_t kLineSpectrum = 0x1002;
constexpr uint64_t kHeaderSize = 52;
constexpr const char* kSource = "LineSpectrumImpl";
constexpr int kSinglePrecision = 1;
constexpr int kDoublePrecision = 2;

}  // namespace

// Presets a full-size header so that the getters work before Load: the form byte and code word
// read 255, and the ranges and total intensity read -1.
CLineSpectrumImpl::CLineSpectrumImpl(std::shared_ptr<NTB::CCalibrator> calibrator) : m_calibrator(std::move(calibrator))
{
  m_block.fixed.assign(kHeaderSize, 0);
  m_block.fixed[20] = 255;
  m_block.fixed[28] = 255;
  const float unset = -1.0f;
  for (size_t offset : {32, 36, 40, 44, 48}) std::memcpy(m_block.fixed.data() + offset, &unset, sizeof unset);
}

void CLineSpectrumImpl::Load(CONTAINER::IBlockSource& source)
{
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  ReadBlock(source, m_block, kLineSpectrum);
  const int form = m_block.U8(20);
  if (form == kSinglePrecision) ReadRecord<float>(source, 40);
  if (form == kDoublePrecision) ReadRecord<double>(source, 44);
}

// The record begins behind the 52-byte header, and its array offsets count from there, not from
// the block's start. Single-precision values are widened, so later code handles only doubles.
template <typename T>
void CLineSpectrumImpl::ReadRecord(CONTAINER::IBlockSource& source, uint64_t headSize)
{
  const uint64_t recordStart = m_block.start + kHeaderSize;
  const uint64_t recordSize = m_block.Size() - kHeaderSize;
  RequireInside(0, headSize, recordSize);
  source.Seek(recordStart);
  // The peak count, then one offset for each of the six arrays.
  uint32_t head[7];
  ReadExact(source, head, sizeof head);
  const uint32_t count = head[0];
  for (size_t i = 0; i < m_arrays.size(); ++i) {
    const std::vector<T> values = ReadArray<T>(source, recordStart, recordSize, head[1 + i], count);
    m_arrays[i].assign(values.begin(), values.end());
  }
  // Set last: if an array fails to read on a new object, the form stays 255 and the queries report
  // no peaks.
  m_form = std::is_same<T, double>::value ? kDoublePrecision : kSinglePrecision;
}

int CLineSpectrumImpl::GetLineDataType() const
{
  if (m_form == kDoublePrecision) return 256;
  if (m_form == kSinglePrecision) return 16;
  return -1;
}

void CLineSpectrumImpl::CopyArray(size_t array, std::vector<double>& out) const
{
  if (m_form != kSinglePrecision && m_form != kDoublePrecision) return;
  out = m_arrays[array];
}

void CLineSpectrumImpl::GetIntensityRange(float& minimum, float& maximum) const
{
  minimum = m_block.F32(40);
  maximum = m_block.F32(44);
}

void CLineSpectrumImpl::GetPositionRange(float& first, float& last) const
{
  first = m_block.F32(32);
  last = m_block.F32(36);
}

// The form is tested first, so a spectrum without peaks neither logs a warning nor touches the
// output, even when the calibrator is missing too.
template <typename Conversion>
void CLineSpectrumImpl::ConvertPositions(std::vector<double>& out, Conversion&& convert) const
{
  if (m_form != kSinglePrecision && m_form != kDoublePrecision) return;
  if (!m_calibrator) {
    out.clear();
    CAIDALog::Instance().LogException(CAIDACalibrationException(66, kSource, 150, "no calibrator", 5, 0),
                                      kAidaLogWarning);
    return;
  }
  const int status = convert(*m_calibrator, m_arrays[0], out);
  if (status == NTB::CCalibrator::kCalibrated) return;
  throw CAIDACalibrationException(64, kSource, 160, "invalid calibrator", m_calibrator->GetID(), status);
}

void CLineSpectrumImpl::GetMasses(std::vector<double>& out) const
{
  ConvertPositions(out, [](NTB::CCalibrator& calibrator, const std::vector<double>& indices,
                           std::vector<double>& masses) { return calibrator.DIndexToMass(indices, masses); });
}

void CLineSpectrumImpl::GetRawValues(std::vector<double>& out) const
{
  ConvertPositions(out, [](NTB::CCalibrator& calibrator, const std::vector<double>& indices,
                           std::vector<double>& raws) { return calibrator.DIndexToRaw(indices, raws); });
}

// A width in mass units depends on where the peak lies, so the masses are computed first and
// passed along with each index width. GetMasses can itself throw, in which case the output has not
// been touched yet.
void CLineSpectrumImpl::GetMassWidths(std::vector<double>& out) const
{
  if (!m_calibrator || (m_form != kSinglePrecision && m_form != kDoublePrecision)) return;
  const std::vector<double>& widths = m_arrays[2];
  std::vector<double> masses;
  GetMasses(masses);
  if (widths.size() != masses.size()) return;
  for (size_t i = 0; i < widths.size(); ++i) {
    double width = 0.0;
    const int status = m_calibrator->DIndexWidthToMassWidth(masses[i], widths[i], width);
    if (status != NTB::CCalibrator::kCalibrated) {
      // Drops the widths converted so far, so the caller does not see a partial list beside the
      // exception.
      out.clear();
      throw CAIDACalibrationException(64, kSource, 190, "IndexWidthToMass", m_calibrator->GetID(), status);
    }
    out.push_back(width);
  }
}

}  // namespace ZDAL::AIDA::BAF
