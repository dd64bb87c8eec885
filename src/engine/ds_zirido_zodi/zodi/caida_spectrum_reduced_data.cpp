/*
 * Forwards each line data query to the reader object in m_data through SpectrumDataCalls, which
 * empties a vector before the reader fills it.
 */
#include "zodi/caida_spectrum_reduced_data.h"

#include "zodi/spectrum_data_calls.h"

namespace ZODI {

CAIDASpectrumReducedData::CAIDASpectrumReducedData(boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrumReducedData> data)
    : m_data(std::move(data))
{
  // Tests the member because data is already moved from; the methods dereference m_data without a
  // check.
  if (!m_data) throw ZODIBaseException(1);
}

void CAIDASpectrumReducedData::GetIntensities(std::vector<double>& out)
{
  SpectrumDataCalls::Intensities(*m_data, out);
}

void CAIDASpectrumReducedData::GetMasses(std::vector<double>& out)
{
  SpectrumDataCalls::Masses(*m_data, out);
}

void CAIDASpectrumReducedData::GetTotalIntensity(double& out)
{
  SpectrumDataCalls::TotalIntensity(*m_data, out);
}

void CAIDASpectrumReducedData::GetIntensityRange(double& first, double& second)
{
  SpectrumDataCalls::IntensityRange(*m_data, first, second);
}

}  // namespace ZODI
