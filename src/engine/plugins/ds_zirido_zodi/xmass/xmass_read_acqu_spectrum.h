#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "aida/read_interfaces.h"
#include "xmass/xmass_read_spectrum.h"

namespace ZDAL::AIDA::XMASS {

// One XMASS spectrum's parameter and raw-data faces over its CXmassReadSpectrum; always owned
// by a boost::shared_ptr, which both faces share.
class CXmassReadAcquSpectrum : public READ::IMSSpectrumParameter, public READ::IMSSpectrumRawData {
public:
  // Reads the spectrum's parameter files.
  static boost::shared_ptr<CXmassReadAcquSpectrum> Create(
      const std::string& directory, int analysisType,
      const boost::shared_ptr<ParameterDefinitionCollectionAllTypes>& collection);

  int GetParameterValues(ParameterValues<std::vector<std::string>>& out) override;
  int GetParameterValues(ParameterValues<std::vector<double>>& out) override;
  int GetParameterValues(ParameterValues<std::vector<int>>& out) override;
  // With the data file's path under the string parameter "CurrSpecFile".
  int GetParameterValues(ParameterValues<std::string>& out) override;
  int GetParameterValues(ParameterValues<double>& out) override;
  int GetParameterValues(ParameterValues<int>& out) override;
  int GetCalibrator(NTB::CCalibrator& out) override;
  // "Parent", when not 0 and the spectrum is not a plain MS spectrum.
  int GetPrecursorMasses(std::vector<double>& out) override;
  int GetTime(double& out) override;
  int GetGuid(GUID& out) override;
  int GetPolarity(int& out) override;
  int GetModeCode(int& out) override;
  int GetAcquisitionMode(int& out) override;
  int GetSpectrumKey(READ::ConditionKey& out) override;

  int GetDataKind() override { return 5; }
  void GetIntensities(std::vector<double>& out) override { m_spectrum.GetIntensity(out); }
  void GetIntensities(std::vector<float>& out) override { m_spectrum.GetIntensitiesAsFloat(out); }
  void GetIntensities(std::vector<int>& out) override { std::vector<int>().swap(out); }
  void GetMasses(std::vector<double>& out) override { m_spectrum.GetMZ(out); }
  void GetIndices(std::vector<double>& out) override { m_spectrum.GetIndices(out); }
  void GetTotalIntensity(double& out) override { m_spectrum.GetTotalIntensity(out); }
  void GetIntensityRange(double& first, double& second) override { m_spectrum.GetIntensityRange(first, second); }
  int GetRawCount(unsigned&) override { return 1; }

private:
  CXmassReadAcquSpectrum(const std::string& directory, int analysisType,
                         const boost::shared_ptr<ParameterDefinitionCollectionAllTypes>& collection);
  // The parameter's string value; empty when absent.
  std::string StringParameter(const std::string& name) const;

  CXmassReadSpectrum m_spectrum;
  bool m_hasCollection;
  boost::shared_ptr<ParameterDefinitionCollectionAllTypes> m_collection;
};

// The light stand-in of one spectrum in the analysis's list: it builds the spectrum when a
// face is asked for and keeps only a weak reference, so the spectrum is read again once no
// caller holds it.
class CXmassReadAcquSpectrumProxy : public READ::IMSSpectrum {
public:
  CXmassReadAcquSpectrumProxy(const std::string& directory, int number, int analysisType,
                              const boost::shared_ptr<ParameterDefinitionCollectionAllTypes>& collection);

  int GetOrdinal(int&) override { return 1; }
  boost::shared_ptr<READ::IMSSpectrumParameter> GetParameter() override;
  boost::shared_ptr<READ::IMSSpectrumRawData> GetRawData() override;
  boost::shared_ptr<READ::IMSSpectrumReducedData> GetReducedData() override { return nullptr; }

private:
  boost::shared_ptr<CXmassReadAcquSpectrum> Spectrum();

  std::string m_directory;
  int m_number;
  int m_analysisType;
  boost::shared_ptr<ParameterDefinitionCollectionAllTypes> m_collection;
  boost::weak_ptr<CXmassReadAcquSpectrum> m_spectrum;
};

}  // namespace ZDAL::AIDA::XMASS
