#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "aida/i_compressor.h"
#include "aidacontainer/file_access_low_stdio.h"
#include "aidacontainer/i_block_source.h"
#include "baflib/baf_block.h"
#include "ntb/calibrator.h"

namespace ZDAL::AIDA::BAF {

// A profile spectrum (block 0x1001, 44-byte header): intensities of one stored type (5 Int32,
// 6 UInt32, 7 Int64, 9 Real32, 10 Real64), plain or decoded by the analysis's compressor,
// kept in their stored type and converted on request. Plain values of a spectrum loaded with
// the file it lies in are not kept: each request reads them from the file, straight into the
// caller's vector when it has the stored type (a file's bytes never change once written, and
// a profile is mostly read once, so one copy from the file is all a request costs). Masses
// and raw values come from the spectrum's calibrator over the index axis 0 .. N-1.
class CScanSpectrumImpl {
public:
  explicit CScanSpectrumImpl(std::shared_ptr<NTB::CCalibrator> calibrator);

  // Reads the block at the source's position. A compressed block (compressed type other than
  // 255) is decoded when `compressor` supports its type; values are otherwise read plainly by
  // the data type, their count checked against the block first (100 "reading incomplete").
  // Another data type fails with CAIDAContentException 5. With `valuesFile`, the file the
  // source reads at the same positions, plain values are left in the file: a request then
  // reads them and fails with 100 "reading incomplete" when the file no longer holds them.
  void Load(CONTAINER::IBlockSource& source, const boost::shared_ptr<ICompressor>& compressor,
            std::shared_ptr<CONTAINER::CFileAccessLOWSTDIO> valuesFile = nullptr);

  // For a profile that several spectra share: its values are read into memory once (plain
  // values no longer come from the file at each request) and its masses, once computed, are
  // kept.
  void KeepInMemory();

  uint32_t GetSpectrumKey() const { return m_block.U32(12); }
  uint32_t GetBlockNumber() const { return m_block.U32(16); }
  size_t GetNumberOfEntries() const;

  // 1 UInt32, 16 Real32, 256 Real64, -1 for any other type.
  int GetIntensityDataType() const;
  void GetIntensities(std::vector<double>& out) const;
  void GetIntensities(std::vector<float>& out) const;
  // Real values are truncated toward zero and their low 32 bits kept; NaN gives 0 and values
  // beyond the 64-bit range saturate first.
  void GetIntensities(std::vector<int32_t>& out) const;
  void GetIntensities(std::vector<uint32_t>& out) const;
  void GetIndices(std::vector<double>& out) const;
  // Without a calibrator CAIDACalibrationException 66 "no valid calibrator" (5, 0); a
  // calibrator status other than 1 gives 64 "invalid calibrator" (its ID, the status).
  void GetMasses(std::vector<double>& out) const;
  void GetRawValues(std::vector<double>& out) const;
  // The stored summary values, or those computed from the intensities where -1.0 is stored.
  void GetTotalIntensity(float& out) const;
  void GetAuxiliaryWord(uint32_t& out) const { out = m_block.U32(28); }
  void GetIntensityRange(float& minimum, float& maximum) const;

private:
  void LoadCompressed(CONTAINER::IBlockSource& source, ICompressor& compressor, uint8_t type);
  void LoadPlain(CONTAINER::IBlockSource& source, uint8_t type,
                 std::shared_ptr<CONTAINER::CFileAccessLOWSTDIO> valuesFile);
  template <typename Out>
  void Convert(std::vector<Out>& out) const;
  template <typename In, typename Out>
  void ConvertFromFile(std::vector<Out>& out) const;
  void ReadFromFile(uint64_t offset, void* destination, uint64_t bytes) const;
  void CheckCalibrator(int status) const;

  CBafBlock m_block;
  uint8_t m_dataType = 255;
  std::vector<int32_t> m_int32;
  std::vector<uint32_t> m_uint32;
  std::vector<int64_t> m_int64;
  std::vector<float> m_real32;
  std::vector<double> m_real64;
  // The file holding the plain values, their position and count; null when they are kept.
  std::shared_ptr<CONTAINER::CFileAccessLOWSTDIO> m_valuesFile;
  uint64_t m_valuesPosition = 0;
  uint64_t m_valuesInFile = 0;
  std::shared_ptr<NTB::CCalibrator> m_calibrator;
  bool m_keepMasses = false;
  mutable std::vector<double> m_masses;
  mutable bool m_massesKept = false;
  mutable std::recursive_mutex m_lock;
};

}  // namespace ZDAL::AIDA::BAF
