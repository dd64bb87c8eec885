#pragma once

#include <string>
#include <vector>

namespace ZDAL::AIDA {

class CXmlNavigator;

// A FAST calibration file in its XML form: root "FASTCalib" with the reference voltage
// "URefFull", the parent mass "FASTCalibrationParentMass" and, below
// "FASTCalibrationConstants", the lists "SPCCalibrationConstants" and "OCPCalibrationConstants"
// of five constants each, named with the list's prefix and 0 to 4 and found in that order.
// A negative value reads as absent. Nothing is thrown.
class CXMLFASTCalib {
public:
  CXMLFASTCalib() = default;
  virtual ~CXMLFASTCalib() = default;

  // True when the file loads and all four values are read; what is read stays either way.
  bool Read(const std::string& path);
  // After a Read whose file the XML reader refused by its bounds: why, naming the file; else "".
  const std::string& Refusal() const { return m_refusal; }
  bool GetReferenceVoltage(double& out) const;
  bool GetParentMass(double& out) const;
  // True, with the constants, when the list holds all five.
  bool GetSPCConstants(std::vector<double>& out) const;
  bool GetOCPConstants(std::vector<double>& out) const;

private:
  bool ReadDouble(CXmlNavigator& document, const std::string& name, double& value) const;
  bool ReadConstantList(CXmlNavigator& document, std::vector<double>& target, const std::string& listName,
                        const std::vector<std::string>& names) const;

  double m_referenceVoltage = -1.0;
  double m_parentMass = -1.0;
  std::vector<double> m_spcConstants;
  std::vector<double> m_ocpConstants;
  std::string m_refusal;
};

}  // namespace ZDAL::AIDA
