/*
 * Reads two numbers and two lists of constants from an XML file and hands them out through getters
 * that report whether a usable value is held. Read looks up each item independently from the top
 * of the document, so one bad item does not stop the others. The getters judge the stored members,
 * not the result of Read, and leave their output untouched when they return false.
 */
#include "ntb/xml_fast_calib.h"

#include <cctype>

#include "aida/text_helpers.h"
#include "ntb/xml_navigator.h"
#include "pal/number_parse.h"

namespace ZDAL::AIDA {

namespace {

const std::vector<std::string>& spcNames()
{
  static const std::vector<std::string> names = {"SPCCalibrationConstant0", "SPCCalibrationConstant1",
                                                 "SPCCalibrationConstant2", "SPCCalibrationConstant3",
                                                 "SPCCalibrationConstant4"};
  return names;
}

const std::vector<std::string>& ocpNames()
{
  static const std::vector<std::string> names = {"OCPCalibrationConstant0", "OCPCalibrationConstant1",
                                                 "OCPCalibrationConstant2", "OCPCalibrationConstant3",
                                                 "OCPCalibrationConstant4"};
  return names;
}

// The trimmed text as a whole number text; false when it is not one.
bool toNumber(std::string text, double& value)
{
  Trim(text);
  // White space still at either end after Trim makes the text invalid, as does an empty text.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) ||
      std::isspace(static_cast<unsigned char>(text.back()))) {
    return false;
  }
  try {
    value = PAL::toDouble(text);
    return true;
  } catch (...) {  // not a number
    return false;
  }
}

bool present(double value)
{
  // Zero counts as present; the initial -1.0 does not.
  return value >= 0.0;
}

}  // namespace

bool CXMLFASTCalib::Read(const std::string& path)
{
  CXmlNavigator document;
  m_refusal.clear();
  if (!document.Load(path)) {
    if (document.Refused()) m_refusal = document.LoadError();
    return false;
  }
  // Each result is stored before the && below, which would otherwise skip the remaining reads
  // after the first failure.
  const bool voltage = ReadDouble(document, "URefFull", m_referenceVoltage);
  const bool mass = ReadDouble(document, "FASTCalibrationParentMass", m_parentMass);
  const bool spc = ReadConstantList(document, m_spcConstants, "SPCCalibrationConstants", spcNames());
  const bool ocp = ReadConstantList(document, m_ocpConstants, "OCPCalibrationConstants", ocpNames());
  return voltage && mass && spc && ocp;
}

bool CXMLFASTCalib::ReadDouble(CXmlNavigator& document, const std::string& name, double& value) const
{
  // FindElem searches on from the current element, so without the reset a second lookup would
  // start behind the root and fail.
  document.ResetPos();
  if (!document.FindElem("FASTCalib") || !document.FindChildElem(name)) return false;
  double read = 0.0;
  if (!toNumber(document.GetChildData(), read)) return false;
  value = read;
  return true;
}

bool CXMLFASTCalib::ReadConstantList(CXmlNavigator& document, std::vector<double>& target,
                                     const std::string& listName, const std::vector<std::string>& names) const
{
  document.ResetPos();
  if (!document.FindElem("FASTCalib") || !document.FindChildElem("FASTCalibrationConstants")) return false;
  // The child just found becomes the current element, so the next FindChildElem searches one level
  // deeper.
  document.IntoElem();
  if (!document.FindChildElem(listName)) return false;
  document.IntoElem();
  // The old list is dropped only once the new list element is found; until then a failure keeps
  // it.
  std::vector<double>().swap(target);
  target.reserve(names.size());
  for (const std::string& name : names) {
    // The search only moves forward and a miss leaves the position alone. In the order 0, 2, 1, 3,
    // 4 constant 2 is missed, four values are stored and the size test below fails.
    if (!document.FindChildElem(name)) continue;
    double value = 0.0;
    if (!toNumber(document.GetChildData(), value)) return false;
    target.push_back(value);
  }
  return target.size() == names.size();
}

bool CXMLFASTCalib::GetReferenceVoltage(double& out) const
{
  if (!present(m_referenceVoltage)) return false;
  out = m_referenceVoltage;
  return true;
}

bool CXMLFASTCalib::GetParentMass(double& out) const
{
  if (!present(m_parentMass)) return false;
  out = m_parentMass;
  return true;
}

bool CXMLFASTCalib::GetSPCConstants(std::vector<double>& out) const
{
  // A list cut short by a failed read stays stored but is not handed out; negative constants are
  // accepted here.
  if (m_spcConstants.size() != spcNames().size()) return false;
  out = m_spcConstants;
  return true;
}

bool CXMLFASTCalib::GetOCPConstants(std::vector<double>& out) const
{
  if (m_ocpConstants.size() != ocpNames().size()) return false;
  out = m_ocpConstants;
  return true;
}

}  // namespace ZDAL::AIDA
