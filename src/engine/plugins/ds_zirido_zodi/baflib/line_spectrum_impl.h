#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "aidacontainer/i_block_source.h"
#include "baflib/baf_block.h"
#include "ntb/calibrator.h"

namespace ZDAL::AIDA::BAF {

// A line spectrum (block 0x1002, 52-byte header): the peak list of one spectrum as six arrays
// (positions in index units, intensities, widths in index units, three further values) in a
// single-precision (form 1, 40-byte head) or double-precision (form 2, 44-byte head) peak
// record; any other form holds no peaks. Array queries leave the caller's vector untouched
// when no peak record is held. Masses and raw values come from the spectrum's calibrator.
class CLineSpectrumImpl {
public:
  explicit CLineSpectrumImpl(std::shared_ptr<NTB::CCalibrator> calibrator);

  // Reads the block at the source's position; peak counts and array offsets must stay inside
  // the block (100 "reading incomplete").
  void Load(CONTAINER::IBlockSource& source);

  uint32_t GetSpectrumKey() const { return m_block.U32(12); }
  uint32_t GetBlockNumber() const { return m_block.U32(16); }

  // 256 double-precision record, 16 single-precision record, -1 none.
  int GetLineDataType() const;
  void GetIntensityRange(float& minimum, float& maximum) const;
  void GetIntensities(std::vector<double>& out) const { CopyArray(1, out); }
  void GetIndexWidths(std::vector<double>& out) const { CopyArray(2, out); }
  // Widths in mass units, when widths and masses have the same length and a calibrator is
  // there; a calibrator status other than 1 gives CAIDACalibrationException 64.
  void GetMassWidths(std::vector<double>& out) const;
  void GetPeakValues3(std::vector<double>& out) const { CopyArray(3, out); }
  void GetPeakValues4(std::vector<double>& out) const { CopyArray(4, out); }
  void GetPeakValues5(std::vector<double>& out) const { CopyArray(5, out); }
  void GetIndices(std::vector<double>& out) const { CopyArray(0, out); }
  // Without a calibrator the result is empty and warning 66 "no calibrator" is logged; a
  // calibrator status other than 1 gives CAIDACalibrationException 64 "invalid calibrator".
  void GetMasses(std::vector<double>& out) const;
  void GetRawValues(std::vector<double>& out) const;
  void GetTotalIntensity(float& out) const { out = m_block.F32(48); }
  void GetCodeWord(uint32_t& out) const { out = m_block.U32(28); }
  void GetPositionRange(float& first, float& last) const;

private:
  template <typename T>
  void ReadRecord(CONTAINER::IBlockSource& source, uint64_t headSize);
  void CopyArray(size_t array, std::vector<double>& out) const;
  // Index-axis conversion of the peak positions through `convert`.
  template <typename Conversion>
  void ConvertPositions(std::vector<double>& out, Conversion&& convert) const;

  CBafBlock m_block;
  int m_form = 255;
  std::array<std::vector<double>, 6> m_arrays;
  std::shared_ptr<NTB::CCalibrator> m_calibrator;
  std::recursive_mutex m_lock;
};

}  // namespace ZDAL::AIDA::BAF
