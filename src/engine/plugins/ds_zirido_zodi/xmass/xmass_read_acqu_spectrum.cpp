/*
 * Answers the questions of the READ interfaces about one XMASS spectrum. A CXmassReadSpectrum
 * member loads the parameter files while the object is built and does the work for parameter
 * lists, calibrator and raw data; the methods here turn single parameter texts into result codes.
 * CXmassReadAcquSpectrumProxy stands in front: asking it for either face runs Spectrum(), which
 * reuses a living spectrum or builds a new one. Both faces therefore share one object, with its
 * loaded parameters and kept statistics, as long as a caller holds one of them.
 */
#include "xmass/xmass_read_acqu_spectrum.h"

#include <cmath>
#include <cstdlib>

#include "aida/aida_log.h"
#include "aida/text_helpers.h"
#include "ntb/calibrator.h"
#include "xmass/xmass_util.h"
#include "zfl/zfl_base_exception.h"

namespace ZDAL::AIDA::XMASS {

boost::shared_ptr<CXmassReadAcquSpectrum> CXmassReadAcquSpectrum::Create(
    const std::string& directory, int analysisType,
    const boost::shared_ptr<ParameterDefinitionCollectionAllTypes>& collection)
{
  // The constructor is private, so the object is made with new here and goes straight into its
  // shared_ptr; make_shared could not reach the constructor.
  return boost::shared_ptr<CXmassReadAcquSpectrum>(new CXmassReadAcquSpectrum(directory, analysisType, collection));
}

CXmassReadAcquSpectrum::CXmassReadAcquSpectrum(const std::string& directory, int analysisType,
                                               const boost::shared_ptr<ParameterDefinitionCollectionAllTypes>& collection)
    : m_spectrum(directory, analysisType, 0, collection), m_hasCollection(collection != nullptr), m_collection(collection)
{
}

std::string CXmassReadAcquSpectrum::StringParameter(const std::string& name) const
{
  // An absent parameter, one that ParseString rejects and one with an empty value all give the
  // same empty string, so callers cannot tell them apart.
  const XmassParameterMap& parameters = m_spectrum.GetParameters();
  const auto found = parameters.find(name);
  std::string value;
  if (found == parameters.end() || !CXMassUtil::ParseString(value, found->second)) return std::string();
  return value;
}

int CXmassReadAcquSpectrum::GetParameterValues(ParameterValues<std::vector<std::string>>& out)
{
  // Without a collection the caller's list stays as it was; with one, CXmassReadSpectrum clears it
  // before filling. The other overloads follow the same rule.
  return m_hasCollection ? m_spectrum.GetStringVectorParameterValues(out) : 0;
}

int CXmassReadAcquSpectrum::GetParameterValues(ParameterValues<std::vector<double>>& out)
{
  return m_hasCollection ? m_spectrum.GetDoubleVectorParameterValues(out) : 0;
}

int CXmassReadAcquSpectrum::GetParameterValues(ParameterValues<std::vector<int>>& out)
{
  return m_hasCollection ? m_spectrum.GetIntVectorParameterValues(out) : 0;
}

int CXmassReadAcquSpectrum::GetParameterValues(ParameterValues<std::string>& out)
{
  if (!m_hasCollection) return 0;
  const int status = m_spectrum.GetStringParameterValues(out);
  int id = 0;
  // The path must be added after the call above, because that call clears the list first. It does
  // not change the status, which speaks for the file parameters alone.
  if (m_collection->FindStringParameterId(id, "CurrSpecFile")) out.emplace_back(id, m_spectrum.GetDirectory() + "/fid");
  return status;
}

int CXmassReadAcquSpectrum::GetParameterValues(ParameterValues<double>& out)
{
  return m_hasCollection ? m_spectrum.GetDoubleParameterValues(out) : 0;
}

int CXmassReadAcquSpectrum::GetParameterValues(ParameterValues<int>& out)
{
  return m_hasCollection ? m_spectrum.GetIntParameterValues(out) : 0;
}

int CXmassReadAcquSpectrum::GetCalibrator(NTB::CCalibrator& out)
{
  return m_spectrum.GetCalibrator(out);
}

int CXmassReadAcquSpectrum::GetPrecursorMasses(std::vector<double>& out)
{
  // An absent "Parent" becomes an empty text, which atof turns into 0.0, so it takes the same way
  // out as a stored 0.
  const double parent = std::atof(StringParameter("Parent").c_str());
  // A value that is not a finite number ("1e400", "nan") names no precursor.
  if (parent == 0.0 || !std::isfinite(parent) || m_spectrum.GetAnalysisType() == kTofLinearReflector) return 0;
  // The mass is appended; entries already in the caller's vector stay.
  out.push_back(parent);
  return 2;
}

int CXmassReadAcquSpectrum::GetTime(double& out)
{
  out = 0.0;
  return 1;
}

int CXmassReadAcquSpectrum::GetGuid(GUID& out)
{
  std::string text = StringParameter("ID");
  if (text.empty() || text == "0") return 2;
  // The identifier may be stored as "{...}"; the braces come off before the text is parsed.
  StripEnclosingChars(text, '{', '}');
  try {
    ZFL::GENERIC::ZflGuid::FromString(out, text);
    return 2;
  } catch (const ZFL::GENERIC::GuidGenerationException&) {  // a text that is no GUID gives the nil GUID
    ZFL::GENERIC::ZflGuid::CreateNil(out);
    return 0;
  }
}

int CXmassReadAcquSpectrum::GetPolarity(int& out)
{
  const std::string text = StringParameter("POLARI");
  if (text.empty()) return 2;
  // The stored digit and the returned code are swapped: "0" gives 1 and "1" gives 0. The
  // comparison is made on the text, so "01" is neither of them and ends as 255 with status 0.
  if (text == "0") {
    out = 1;
  } else if (text == "1") {
    out = 0;
  } else {
    out = 255;
    return 0;
  }
  return 2;
}

int CXmassReadAcquSpectrum::GetModeCode(int& out)
{
  out = 255;
  return 1;
}

int CXmassReadAcquSpectrum::GetAcquisitionMode(int& out)
{
  // The mode follows from the calibrator the spectrum really gets, not from the analysis type
  // given at creation. "DataTyp" counts only for calibrator ID 4; for other IDs 1 is passed in its
  // place. If no type is found, type stays -1 and the default branch answers 255 with status 0.
  NTB::CCalibrator calibrator(5);
  int type = -1;
  if (m_spectrum.GetCalibrator(calibrator) == 2) {
    const int id = calibrator.GetID();
    const int dataTyp = id == 4 ? std::atoi(StringParameter("DataTyp").c_str()) : 1;
    type = CXMassUtil::GetAnalysisType(id, dataTyp);
  }
  const int aqop = std::atoi(StringParameter("AQOP_m").c_str());
  switch (type) {
    // Only this type looks at "AQOP_m": an absent value or 0 gives 1, another number gives 2.
    case kTofLinearReflector: out = aqop != 0 ? 2 : 1; return 2;
    case kTofFast: out = 4; return 2;
    case kTofFastPasted: out = 5; return 2;
    case kTofLift: out = 6; return 2;
    default: out = 255; return 0;
  }
}

int CXmassReadAcquSpectrum::GetSpectrumKey(READ::ConditionKey& out)
{
  out = READ::ConditionKey(255, 255, 255, -1);
  return 0;
}

CXmassReadAcquSpectrumProxy::CXmassReadAcquSpectrumProxy(
    const std::string& directory, int number, int analysisType,
    const boost::shared_ptr<ParameterDefinitionCollectionAllTypes>& collection)
    : m_directory(directory), m_number(number), m_analysisType(analysisType), m_collection(collection)
{
}

boost::shared_ptr<CXmassReadAcquSpectrum> CXmassReadAcquSpectrumProxy::Spectrum()
{
  try {
    // Locking the weak reference first lets GetParameter and GetRawData return faces of the same
    // spectrum. Since m_spectrum does not own it, the parameters are freed with the last caller's
    // pointer, and a later request reads the files again.
    boost::shared_ptr<CXmassReadAcquSpectrum> spectrum = m_spectrum.lock();
    if (spectrum) return spectrum;
    spectrum = CXmassReadAcquSpectrum::Create(m_directory, m_analysisType, m_collection);
    m_spectrum = spectrum;
    return spectrum;
  } catch (...) {
    HandleCurrentException();
  }
}

boost::shared_ptr<READ::IMSSpectrumParameter> CXmassReadAcquSpectrumProxy::GetParameter()
{
  return Spectrum();
}

boost::shared_ptr<READ::IMSSpectrumRawData> CXmassReadAcquSpectrumProxy::GetRawData()
{
  return Spectrum();
}

}  // namespace ZDAL::AIDA::XMASS
