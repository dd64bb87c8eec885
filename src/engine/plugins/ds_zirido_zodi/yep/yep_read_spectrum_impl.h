#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "ntb/calibrator.h"
#include "ntds-core/datastorageservice/yellop/yellop.h"
#include "yep/aida_quick_info.h"
#include "yep/i_read_ms_spectrum_data_adaptors.h"
#include "yep/value_items.h"
#include "yep/yep_spectrum_blocks.h"
#include "zfl/binary.h"

namespace ZDAL::AIDA::YEP {

// One YEP spectrum with its data read: its parameters, its profile (raw data view) and its
// peaks (reduced data view), each block read from the container on first demand and kept
// while any view is held. The header record is looked up at every use, so a header list
// reloaded shorter makes the spectrum fail with CAIDAInvalidIndexException 32 instead of
// reading past the list. Failures leave through the YEP exception translation.
class CYepReadSpectrumImpl : public DETAIL::IReadMSSpectrumParameterAdaptor,
                             public DETAIL::IReadMSSpectrumRawDataAdaptor,
                             public DETAIL::IReadMSSpectrumReducedDataAdaptor {
public:
  using HeaderList = std::vector<AIDAQuickInfo>;

  static boost::shared_ptr<CYepReadSpectrumImpl> Create(std::shared_ptr<Yellop::CYellop> container,
                                                        std::shared_ptr<HeaderList> headers, uint32_t index,
                                                        std::shared_ptr<ParameterTypeMap> types);

  boost::shared_ptr<READ::IMSSpectrumParameter> GetParameter();
  boost::shared_ptr<READ::IMSSpectrumRawData> GetRawData();
  boost::shared_ptr<READ::IMSSpectrumReducedData> GetReducedData();

  // Parameter view.
  int GetParameterValues(ParameterValues<std::vector<std::string>>&) override { return 0; }
  int GetParameterValues(ParameterValues<std::vector<double>>&) override { return 0; }
  int GetParameterValues(ParameterValues<std::vector<int>>&) override { return 0; }
  int GetParameterValues(ParameterValues<std::string>&) override { return 0; }
  int GetParameterValues(ParameterValues<double>& out) override;
  int GetParameterValues(ParameterValues<int>& out) override;
  int GetCalibrator(NTB::CCalibrator& out) override;
  int GetPrecursorMasses(std::vector<double>& out) override;
  int GetTime(double& out) override;
  int GetGuid(GUID& out) override;
  int GetPolarity(int& out) override;
  int GetModeCode(int& out) override;
  int GetAcquisitionMode(int& out) override;
  int GetSpectrumKey(READ::ConditionKey& out) override;

  // Peak view, beyond the data operations.
  int GetPeakAttribute(int& out) override;
  int GetPeakValues1(std::vector<double>& out) override { return emptied(out); }
  int GetPeakValues2(std::vector<double>& out) override { return emptied(out); }
  int GetPeakValues3(std::vector<double>& out) override { return emptied(out); }
  int GetPeakValues4(std::vector<double>& out) override { return emptied(out); }
  int GetPeakRange(double& first, double& second) override;
  // Profile view, beyond the data operations.
  int GetRawCount(unsigned&) override { return 0; }

  // How many spectrum data blocks all spectra have read since the process started.
  static uint64_t BlockReadCount() { return s_blockReads.load(); }

private:
  enum LoadState { kNotLoaded = 0, kNoBlock = 1, kLoaded = 2 };

  CYepReadSpectrumImpl(std::shared_ptr<Yellop::CYellop> container, std::shared_ptr<HeaderList> headers,
                       uint32_t index, std::shared_ptr<ParameterTypeMap> types);

  static int emptied(std::vector<double>& out)
  {
    out.clear();
    return 0;
  }
  const AIDAQuickInfo& header() const;
  bool readBlock(uint32_t kind, ZFL::GENERIC::CBinary& out) const;
  void loadProfile();
  void loadPeaks();
  void decodeParameters();

  int RawGetDataKind() override { return 5; }
  void RawGetIntensities(std::vector<double>& out) override { ProfileIntensities(m_profileBlock, m_profile, out); }
  void RawGetIntensitiesFloat(std::vector<float>& out) override;
  void RawGetIntensitiesInt(std::vector<int>& out) override { out.clear(); }
  void RawGetMasses(std::vector<double>& out) override;
  void RawGetIndexAxis(std::vector<double>& out) override;
  void RawGetTotalIntensity(double& out) override;
  void RawGetIntensityRange(double& first, double& second) override;
  int ReducedGetDataKind() override { return 5; }
  void ReducedGetIntensities(std::vector<double>& out) override { out = m_peakIntensities; }
  void ReducedGetIntensitiesFloat(std::vector<float>& out) override;
  void ReducedGetIntensitiesInt(std::vector<int>& out) override { out.clear(); }
  void ReducedGetMasses(std::vector<double>& out) override { out = m_peakMasses; }
  void ReducedGetIndexAxis(std::vector<double>& out) override { out.clear(); }
  void ReducedGetTotalIntensity(double& out) override;
  void ReducedGetIntensityRange(double& first, double& second) override;

  static std::atomic<uint64_t> s_blockReads;

  boost::weak_ptr<CYepReadSpectrumImpl> m_self;
  std::shared_ptr<HeaderList> m_headers;
  uint32_t m_index;
  std::shared_ptr<Yellop::CYellop> m_container;
  int m_peakState = kNotLoaded;
  int m_profileState = kNotLoaded;
  // The profile block and what checking it found; its intensities and masses are taken from
  // it when asked for.
  ZFL::GENERIC::CBinary m_profileBlock;
  DecodedProfile m_profile;
  std::vector<double> m_peakMasses;
  std::vector<double> m_peakIntensities;
  ZFL::GENERIC::CBinary m_peakBlock;
  int m_polarity = 255;
  int m_scanMode = 255;
  ParameterValues<double> m_doubleValues;
  ParameterValues<int> m_intValues;
  std::shared_ptr<ParameterTypeMap> m_types;
  NTB::CCalibrator m_calibrator{5};
};

}  // namespace ZDAL::AIDA::YEP
