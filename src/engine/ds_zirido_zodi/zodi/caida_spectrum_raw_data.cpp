/*
 * Serves the profile data of a spectrum by forwarding each query to the reader object in m_data;
 * all but the raw count share their code with the line data through SpectrumDataCalls.
 */
#include "zodi/caida_spectrum_raw_data.h"

#include "zodi/spectrum_data_calls.h"

namespace ZODI {

CAIDASpectrumRawData::CAIDASpectrumRawData(boost::shared_ptr<ZDAL::AIDA::READ::IMSSpectrumRawData> data)
    : m_data(std::move(data))
{
  if (!m_data) throw ZODIBaseException(1);
}

void CAIDASpectrumRawData::GetIntensities(std::vector<double>& out)
{
  SpectrumDataCalls::Intensities(*m_data, out);
}

void CAIDASpectrumRawData::GetMasses(std::vector<double>& out)
{
  SpectrumDataCalls::Masses(*m_data, out);
}

void CAIDASpectrumRawData::GetTotalIntensity(double& out)
{
  SpectrumDataCalls::TotalIntensity(*m_data, out);
}

void CAIDASpectrumRawData::GetRawCount(int& out)
{
  Guarded([&] {
    unsigned count = 0;
    const int status = m_data->GetRawCount(count);
    // Any status other than kReadDelivered gives 0, whatever the reader put in count.
    out = status == ZDAL::AIDA::READ::kReadDelivered ? static_cast<int>(count) : 0;
  });
}

void CAIDASpectrumRawData::GetIntensityRange(double& first, double& second)
{
  SpectrumDataCalls::IntensityRange(*m_data, first, second);
}

}  // namespace ZODI
