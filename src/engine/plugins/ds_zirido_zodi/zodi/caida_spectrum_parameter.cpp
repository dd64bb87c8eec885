/*
 * Answers queries about a spectrum's parameters by calling the reader's parameter object inside
 * Guarded, so an AIDA exception leaves as a ZODI one. On the way, codes are folded to a small set
 * and a time counts only when delivered. The typed value lists share one template that appends,
 * while precursor masses replace what the caller passed.
 */
#include "zodi/caida_spectrum_parameter.h"

#include "zodi/zodi_guard.h"

namespace ZODI {

namespace {

// The reader writes 255 when it does not know a code; it may also leave the value untouched.
constexpr int kUnknownCode = 255;

int foldPolarity(int code)
{
  return code == 0 || code == 1 ? code : kUnknownCode;
}

// Codes 0, 2 and 4 become 0, and 1 and 3 become 1; a code such as 5 or -1 gives 255.
int foldModeCode(int code)
{
  if (code == 0 || code == 2 || code == 4) return 0;
  if (code == 1 || code == 3) return 1;
  return kUnknownCode;
}

}  // namespace

CAIDASpectrumParameter::CAIDASpectrumParameter(boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrumParameter> parameter)
    : m_parameter(std::move(parameter))
{
  if (!m_parameter) throw ZODIBaseException(1);
}

int CAIDASpectrumParameter::GetPrecursorMasses(std::vector<double>& out)
{
  return Guarded([&] {
    std::vector<double>().swap(out);
    return m_parameter->GetPrecursorMasses(out);
  });
}

int CAIDASpectrumParameter::GetTime(double& out)
{
  return Guarded([&] {
    out = 0.0;
    // The reader writes to a local, so whatever it leaves there under another status never reaches
    // the caller.
    double time = 0.0;
    const int status = m_parameter->GetTime(time);
    if (status == ZDAL::AIDA::READ::kReadDelivered) out = time;
    return status;
  });
}

void CAIDASpectrumParameter::GetPolarity(int& out)
{
  Guarded([&] {
    // Preset so that a code the reader leaves untouched folds to 255 and not to a stale value.
    int code = kUnknownCode;
    m_parameter->GetPolarity(code);
    out = foldPolarity(code);
  });
}

void CAIDASpectrumParameter::GetModeCode(int& out)
{
  Guarded([&] {
    int code = kUnknownCode;
    m_parameter->GetModeCode(code);
    out = foldModeCode(code);
  });
}

template <typename T>
void CAIDASpectrumParameter::appendValues(std::vector<std::pair<int, T>>& out)
{
  Guarded([&] {
    // Collected in a local first: if the reader throws, the caller's vector is unchanged.
    ZDAL::AIDA::ParameterValues<T> values;
    m_parameter->GetParameterValues(values);
    out.reserve(out.size() + values.size());
    for (const auto& value : values) out.push_back(value);
  });
}

void CAIDASpectrumParameter::GetStringValues(std::vector<std::pair<int, std::string>>& out)
{
  appendValues(out);
}

void CAIDASpectrumParameter::GetDoubleValues(std::vector<std::pair<int, double>>& out)
{
  appendValues(out);
}

void CAIDASpectrumParameter::GetIntValues(std::vector<std::pair<int, int>>& out)
{
  appendValues(out);
}

}  // namespace ZODI
