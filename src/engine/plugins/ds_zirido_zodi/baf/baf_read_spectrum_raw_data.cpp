/*
 * Hands one stored profile spectrum to callers of the READ raw-data interface by forwarding each
 * request to a shared spectrum object. The constructor checks that pointer once, so the other
 * methods use it without a test. Calls on the spectrum run inside ReadGuarded, so failures leave
 * through one place. Where the interface type differs from the type the spectrum delivers, a local
 * of the delivered type is filled first and then converted.
 */
#include "baf/baf_read_spectrum_raw_data.h"

#include "aida/aida_content_exception.h"
#include "baf/baf_read_guard.h"

namespace ZDAL::AIDA::BAF {

CBAFReadSpectrumRawData::CBAFReadSpectrumRawData(std::shared_ptr<CScanSpectrumImpl> spectrum)
    : m_spectrum(std::move(spectrum))
{
  if (!m_spectrum)
    throw CAIDAContentException(137, "BAFReadSpectrumRawData", 39, "CBAFReadSpectrumRawData::CBAFReadSpectrumRawData");
}

int CBAFReadSpectrumRawData::GetDataKind()
{
  return ReadGuarded([&] {
    switch (m_spectrum->GetIntensityDataType()) {
    case 1: return 6;
    case 16: return 9;
    case 256: return 10;
    default: return 255;
    }
  });
}

void CBAFReadSpectrumRawData::GetIntensities(std::vector<double>& out)
{
  ReadGuarded([&] { m_spectrum->GetIntensities(out); });
}

void CBAFReadSpectrumRawData::GetIntensities(std::vector<float>& out)
{
  ReadGuarded([&] { m_spectrum->GetIntensities(out); });
}

void CBAFReadSpectrumRawData::GetIntensities(std::vector<int>& out)
{
  ReadGuarded([&] {
    // The values go through an unsigned temporary and are converted one by one; a read that throws
    // leaves out as it was.
    std::vector<uint32_t> values;
    m_spectrum->GetIntensities(values);
    out.assign(values.begin(), values.end());
  });
}

void CBAFReadSpectrumRawData::GetMasses(std::vector<double>& out)
{
  ReadGuarded([&] { m_spectrum->GetMasses(out); });
}

void CBAFReadSpectrumRawData::GetIndices(std::vector<double>& out)
{
  ReadGuarded([&] { m_spectrum->GetIndices(out); });
}

void CBAFReadSpectrumRawData::GetTotalIntensity(double& out)
{
  ReadGuarded([&] {
    float total = 0.0f;
    m_spectrum->GetTotalIntensity(total);
    out = total;
  });
}

void CBAFReadSpectrumRawData::GetIntensityRange(double& first, double& second)
{
  ReadGuarded([&] {
    float minimum = 0.0f, maximum = 0.0f;
    m_spectrum->GetIntensityRange(minimum, maximum);
    first = minimum;
    second = maximum;
  });
}

int CBAFReadSpectrumRawData::GetRawCount(unsigned& out)
{
  return ReadGuarded([&] {
    // Cleared before the read, so a failing call leaves 0 rather than an old count.
    out = 0;
    uint32_t word = 0;
    m_spectrum->GetAuxiliaryWord(word);
    out = word;
    return StatusOf(word != 0);
  });
}

}  // namespace ZDAL::AIDA::BAF
