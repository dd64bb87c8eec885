#pragma once

#include <exception>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "ds/datasource_intf.h"
#include "ds/precursor_tracker.h"
#include "ds/raw_spec_info_cache.h"
#include "plugin/zodi_provider_type.h"
#include "zodi/i_analysis.h"

namespace raxoeng {

struct MassRangeMode;

// The data-source object of the Zirido formats over one ZODI analysis: finds the analysis
// file of its reader family, opens it, builds the scan table (scan id = position of the
// spectrum, a spectrum without data using up its id) and hands out the spectra. ZODI
// failures leave it as PAL::AppError with the engine's codes, their text carrying the
// specific cause where one is known; so do foreign exceptions (std::bad_alloc, stream
// failures), their message naming the analysis file.
class ZodiDataSourceIntf : public DataSourceIntf {
public:
  explicit ZodiDataSourceIntf(ZodiProviderType providerType);
  ~ZodiDataSourceIntf() override;

  void openForBrowse(const std::wstring& path, int32_t sample, const EventSocketPtr& events) override;
  ScanTable open(const std::wstring& path, int32_t sample, const OpenParams& params, const EventSocketPtr& events,
                 const ProgressPtr& progress) override;
  int32_t getSampleCount() override;
  HeaderInfo getHeaderInfo() override;
  bool isDataAcquisitionComplete() override;
  bool isCentroided() override;
  int32_t getExperimentType() override;
  int32_t getTICStyle() override;
  void getRawSpecInfo(uint32_t scanId, RawSpecInfo& info) override;
  DsSpectrumPtr getRawSpectrum(uint32_t scanId, const EventSocketPtr& events) override;

  // The directory of the analysis that `path` names (the directory itself, or the analysis
  // file in it, compared case-sensitively); ZODIFileException 258 when the directory does
  // not hold `fileName` (found in any letter case).
  static std::wstring FindAnalysisDirectory(const std::wstring& path, const std::wstring& fileName);

private:
  // What one scan-table build carries from spectrum to spectrum.
  struct ScanTableBuild;

  void Open(const std::wstring& path, int32_t sample);
  void openAnalysis(const std::wstring& path);
  const wchar_t* analysisFileName() const;
  void checkOpen() const;
  void checkFullyOpen() const;

  ScanTable buildScanTable(const EventSocketPtr& events, const ProgressPtr& progress);
  std::string readSptypeWord(const EventSocketPtr& events) const;
  boost::shared_ptr<ZODI::IAnalysisMetaInfo> metaInfo() const;
  void buildHeaders(ScanTableBuild& build, std::vector<ScanHeader>& headers, const EventSocketPtr& events,
                    const ProgressPtr& progress);
  bool fillHeader(ScanTableBuild& build, ZODI::ISpectrum& spectrum, ScanHeader& header, const EventSocketPtr& events);
  int32_t assumedXmassPolarity(ScanTableBuild& build, uint32_t scanId, const EventSocketPtr& events) const;
  void applyIcrRules(ScanHeader& header);
  void applyPsdRules(ScanHeader& header, const std::vector<double>& masses, int32_t polarity);
  void applyGeneralRules(ScanTableBuild& build, ZODI::ISpectrum& spectrum, ScanHeader& header,
                         const std::vector<double>& masses, int32_t polarity);
  void setProfileFormat(const std::string& sptypeWord);
  void fillSpectrum(uint32_t scanId, DsSpectrum& spectrum, const EventSocketPtr& events);
  std::wstring foreignErrorText(const std::exception& error) const;

  ZodiProviderType m_providerType;
  boost::shared_ptr<ZODI::IAnalysis> m_analysis;
  ZODI::SpectrumVector m_spectra;
  OpenParams m_openParams;
  std::wstring m_analysisDirectory;  // non-empty once open
  bool m_browseOnly = true;
  RawSpecInfoCache m_rawSpecInfo;
  bool m_msSeen = false;
  bool m_zoomSeen = false;
  bool m_msmsSeen = false;
  bool m_centroided = false;
  int32_t m_profileFormat = -1;
  int32_t m_profileState = -1;
};

}  // namespace raxoeng
