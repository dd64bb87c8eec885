#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "aida/parameter_types.h"
#include "ntb/calibrator.h"
#include "ntb/ntb_helper.h"
#include "xmass/parameter_definition_collection_all_types.h"
#include "xmass/xmass_parameter_map.h"

namespace ZDAL::AIDA::XMASS {

// One XMASS spectrum: the acquired intensities of a spectrum directory ("fid"; for ICR the
// processed "pdata\1\1r"), scaled by 2^NC, their statistics, the calibrator the spectrum needs
// and its masses, and the spectrum's parameter values typed by the analysis's definitions.
// The parameters are read once, at construction; intensities on every request. Every failure
// is logged on its way out (HandleCurrentException).
class CXmassReadSpectrum {
public:
  CXmassReadSpectrum(const std::string& directory, int analysisType, int dataKind,
                     const boost::shared_ptr<ParameterDefinitionCollectionAllTypes>& collection);

  // "TD" ("SI" for ICR); content 17 when missing.
  int GetNumberOfSpecDataPoints() const;
  // "BYTORDA" ("BYTORDP" for ICR) is 0; content 17 "BYTORDA" when missing.
  bool IsNativeByteOrder() const;
  // 2^"NC" (2^"NC_proc" for ICR); content 17 "NC" when missing.
  double GetIntensityScale() const;
  // ICR: (SW_h - FR_low) / SW_h * (SI - 1), truncated, in acquisition mode 1; else SI - 1.
  // Parameters that make no window (SW_h <= 0, FR_low outside 0..SW_h, SI < 1) raise content 17.
  int GetICRLastIndex();

  void GetIntensity(std::vector<double>& out);
  void GetIntensitiesAsFloat(std::vector<float>& out);
  void GetMZ(std::vector<double>& out);
  void GetIndices(std::vector<double>& out);
  void GetTotalIntensity(double& out);
  void GetIntensityRange(double& minimum, double& maximum);

  // The calibration strategy: the calibrator id and its constants from the parameters.
  int GetCalibConstantsHelper(NTB::CalibrationConstantsPtr& out);
  // The spectrum's calibrator: the serialised one of "NTBCal", else one built from the
  // constants (and HPC data) of the parameters. Returns 2.
  int GetCalibrator(NTB::CCalibrator& out);

  int GetIntParameterValues(ParameterValues<int>& out) const;
  int GetDoubleParameterValues(ParameterValues<double>& out) const;
  int GetStringParameterValues(ParameterValues<std::string>& out) const;
  int GetIntVectorParameterValues(ParameterValues<std::vector<int>>& out) const;
  int GetDoubleVectorParameterValues(ParameterValues<std::vector<double>>& out) const;
  int GetStringVectorParameterValues(ParameterValues<std::vector<std::string>>& out) const;

  const XmassParameterMap& GetParameters() const { return m_parameters; }
  int GetAnalysisType() const { return m_analysisType; }
  const std::string& GetDirectory() const { return m_directory; }

private:
  bool IsPasted() const;
  bool IsIcr() const { return m_analysisType == 256; }
  int RequiredInt(const std::string& name, int line, const std::string& message) const;
  std::string IntensityFile() const;
  void ReadIntensities(std::vector<double>& out);
  // Total, minimum and maximum of the scaled intensities, read without keeping them.
  void ReadStatistics();
  void EnsureStatistics();
  void CheckStrategy(const NTB::CCalibrator& calibrator) const;
  // Raises content 17 naming the file when the text is no calibrator.
  void ReadSerialisedCalibrator(const std::string& serialised, NTB::CCalibrator& out) const;
  // The point count, checked against the length of the intensity file.
  int CheckedPointCount();
  bool TOFConstants(NTB::CalibrationConstantsPtr& out) const;
  int FastStep(NTB::CalibrationConstantsPtr& constants);
  int LiftStep(NTB::CalibrationConstantsPtr& constants);
  template <typename T, typename Convert>
  int ParameterValuesOf(ParameterValues<T>& out, Convert convert) const;

  std::string m_directory;
  int m_analysisType;
  int m_dataKind;
  std::string m_dataFile;
  std::string m_scaleName;
  std::string m_pointCountName;
  std::string m_byteOrderName;
  std::string m_typeFile;
  boost::shared_ptr<ParameterDefinitionCollectionAllTypes> m_collection;
  XmassParameterMap m_parameters;
  int m_keptStrategy = 5;
  bool m_statisticsValid = false;
  double m_maximum = 0.0;
  double m_minimum = 0.0;
  double m_total = 0.0;
};

}  // namespace ZDAL::AIDA::XMASS
