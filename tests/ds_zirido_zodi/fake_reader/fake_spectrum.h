/*
 * Presents one in-memory spectrum record through the reader's parameter, raw and reduced
 * interfaces. FakeSpectrum holds the parts by shared pointer and hands out the same objects on
 * repeated calls, so a caller may keep a part after the spectrum itself is gone. Each part works
 * on its own copy of the record's values. Getters with a status pair it with the output they
 * write, and small private helpers keep that pairing uniform.
 */
#pragma once

#include <boost/enable_shared_from_this.hpp>

#include "fake_analysis.h"

namespace zirido_fake {

// The data faces of one fake spectrum: profile (raw) or line (reduced) points.
class FakeSpectrumData : public ZDAL::AIDA::READ::IMSSpectrumRawData, public ZDAL::AIDA::READ::IMSSpectrumReducedData {
public:
  // Takes both vectors by value and moves them in, so the object owns its points. The lengths are
  // not compared; with massesError at 0, GetMasses delivers normally.
  FakeSpectrumData(std::vector<double> masses, std::vector<double> intensities, int massesError = 0)
      : m_masses(std::move(masses)), m_intensities(std::move(intensities)), m_massesError(massesError)
  {
  }

  int GetDataKind() override { return 5; }
  void GetIntensities(std::vector<double>& out) override { out = m_intensities; }
  void GetIntensities(std::vector<float>& out) override { out.assign(m_intensities.begin(), m_intensities.end()); }
  // The integer form gives an empty vector whatever intensities are stored, whereas the float form
  // converts them one by one.
  void GetIntensities(std::vector<int>& out) override { out.clear(); }
  void GetMasses(std::vector<double>& out) override;
  void GetIndices(std::vector<double>& out) override;
  void GetTotalIntensity(double& out) override;
  void GetIntensityRange(double& first, double& second) override;
  int GetRawCount(unsigned& out) override;
  int GetPeakAttribute(int& out) override;
  int GetPeakValues1(std::vector<double>& out) override { return absent(out); }
  int GetPeakValues2(std::vector<double>& out) override { return absent(out); }
  int GetPeakValues3(std::vector<double>& out) override { return absent(out); }
  int GetPeakValues4(std::vector<double>& out) override { return absent(out); }
  int GetPeakRange(double& first, double& second) override;

private:
  // Clears the caller's vector, so that old values cannot be mistaken for data next to the absent
  // status.
  static int absent(std::vector<double>& out)
  {
    out.clear();
    return ZDAL::AIDA::READ::kReadAbsent;
  }

  std::vector<double> m_masses;
  std::vector<double> m_intensities;
  // 0 means no error, kBadAlloc makes GetMasses throw std::bad_alloc, and another value becomes
  // the code of its content exception.
  int m_massesError;
};

class FakeSpectrumParameter : public ZDAL::AIDA::READ::IMSSpectrumParameter {
public:
  explicit FakeSpectrumParameter(FakeSpectrumRecord record) : m_record(std::move(record)) {}

  int GetParameterValues(ZDAL::AIDA::ParameterValues<std::vector<std::string>>& out) override { return none(out); }
  int GetParameterValues(ZDAL::AIDA::ParameterValues<std::vector<double>>& out) override { return none(out); }
  int GetParameterValues(ZDAL::AIDA::ParameterValues<std::vector<int>>& out) override { return none(out); }
  int GetParameterValues(ZDAL::AIDA::ParameterValues<std::string>& out) override { return copy(m_record.stringValues, out); }
  int GetParameterValues(ZDAL::AIDA::ParameterValues<double>& out) override { return copy(m_record.doubleValues, out); }
  int GetParameterValues(ZDAL::AIDA::ParameterValues<int>& out) override { return copy(m_record.intValues, out); }
  int GetCalibrator(ZDAL::NTB::CCalibrator&) override { return ZDAL::AIDA::READ::kReadUnsupported; }
  int GetPrecursorMasses(std::vector<double>& out) override;
  int GetTime(double& out) override;
  int GetGuid(GUID& out) override;
  int GetPolarity(int& out) override { return code(m_record.polarity, out); }
  int GetModeCode(int& out) override { return code(m_record.modeCode, out); }
  int GetAcquisitionMode(int& out) override { return code(m_record.acquisitionMode, out); }
  int GetSpectrumKey(ZDAL::AIDA::READ::ConditionKey& out) override;

private:
  template <typename T>
  static int none(T& out)
  {
    out.clear();
    return ZDAL::AIDA::READ::kReadAbsent;
  }
  // Replaces out even when the record holds nothing, so entries left from an earlier call go away;
  // emptiness alone decides the status.
  template <typename T>
  static int copy(const T& values, T& out)
  {
    out = values;
    return values.empty() ? ZDAL::AIDA::READ::kReadAbsent : ZDAL::AIDA::READ::kReadDelivered;
  }
  // 255 marks a value that is not there. It is still written to out, with the absent status; 0
  // counts as a delivered value.
  static int code(int value, int& out)
  {
    out = value;
    return value == 255 ? ZDAL::AIDA::READ::kReadAbsent : ZDAL::AIDA::READ::kReadDelivered;
  }

  FakeSpectrumRecord m_record;
};

class FakeSpectrum : public ZDAL::AIDA::READ::IMSSpectrum {
public:
  explicit FakeSpectrum(const FakeSpectrumRecord& record);

  int GetOrdinal(int& out) override;
  boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrumParameter> GetParameter() override { return m_parameter; }
  boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrumRawData> GetRawData() override { return m_profile; }
  boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrumReducedData> GetReducedData() override { return m_lines; }

private:
  boost::shared_ptr<FakeSpectrumParameter> m_parameter;
  // Null when the record has no profile, and GetRawData then returns a null pointer; m_lines
  // behaves likewise for GetReducedData.
  boost::shared_ptr<FakeSpectrumData> m_profile;
  boost::shared_ptr<FakeSpectrumData> m_lines;
};

}  // namespace zirido_fake
