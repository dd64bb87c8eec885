/*
 * Adapts a line spectrum to the types that READ reduced data uses. Reads go to the spectrum inside
 * ReadGuarded, and results are widened, narrowed or turned into a status where the two sides
 * differ. The float and int intensity overloads both start from the double values that Intensities
 * fetches.
 */
#include "baf/baf_read_spectrum_line_data.h"

#include "aida/aida_content_exception.h"
#include "baf/baf_read_guard.h"
#include "baflib/baf_util.h"

namespace ZDAL::AIDA::BAF {

CBAFReadSpectrumLineData::CBAFReadSpectrumLineData(std::shared_ptr<CLineSpectrumImpl> spectrum)
    : m_spectrum(std::move(spectrum))
{
  if (!m_spectrum)
    throw CAIDAContentException(137, "BAFReadSpectrumLineData", 40, "CBAFReadSpectrumLineData::CBAFReadSpectrumLineData");
}

int CBAFReadSpectrumLineData::GetDataKind()
{
  return ReadGuarded([&] {
    switch (m_spectrum->GetLineDataType()) {
    case 16: return 9;
    case 256: return 10;
    default: return 255;
    }
  });
}

// Has no guard of its own; the overloads calling it already run inside ReadGuarded.
std::vector<double> CBAFReadSpectrumLineData::Intensities() const
{
  std::vector<double> values;
  m_spectrum->GetIntensities(values);
  return values;
}

void CBAFReadSpectrumLineData::GetIntensities(std::vector<double>& out)
{
  ReadGuarded([&] {
    // Swapping with an empty temporary releases the old buffer, which clear() would keep. Done
    // before the read, so old and new values need not occupy memory together.
    std::vector<double>().swap(out);
    m_spectrum->GetIntensities(out);
  });
}

void CBAFReadSpectrumLineData::GetIntensities(std::vector<float>& out)
{
  ReadGuarded([&] {
    const std::vector<double> values = Intensities();
    // Narrowing may round: 16777217.0 becomes 16777216.0f.
    out.assign(values.begin(), values.end());
  });
}

void CBAFReadSpectrumLineData::GetIntensities(std::vector<int>& out)
{
  ReadGuarded([&] {
    const std::vector<double> values = Intensities();
    out.resize(values.size());
    // A plain cast to int is undefined for a double outside the range of int, so the conversion is
    // left to TruncatedLow32.
    for (size_t i = 0; i < values.size(); ++i) out[i] = TruncatedLow32(values[i]);
  });
}

void CBAFReadSpectrumLineData::GetMasses(std::vector<double>& out)
{
  ReadGuarded([&] {
    std::vector<double>().swap(out);
    m_spectrum->GetMasses(out);
  });
}

void CBAFReadSpectrumLineData::GetIndices(std::vector<double>& out)
{
  ReadGuarded([&] { m_spectrum->GetIndices(out); });
}

void CBAFReadSpectrumLineData::GetTotalIntensity(double& out)
{
  ReadGuarded([&] {
    // Zeroed first, so the caller finds 0 rather than an old value if the read throws.
    out = 0.0;
    float total = 0.0f;
    m_spectrum->GetTotalIntensity(total);
    out = total;
  });
}

void CBAFReadSpectrumLineData::GetIntensityRange(double& first, double& second)
{
  ReadGuarded([&] {
    first = second = 0.0;
    float minimum = 0.0f, maximum = 0.0f;
    m_spectrum->GetIntensityRange(minimum, maximum);
    first = minimum;
    second = maximum;
  });
}

int CBAFReadSpectrumLineData::GetPeakAttribute(int& out)
{
  return ReadGuarded([&] {
    uint32_t codeWord = 0;
    m_spectrum->GetCodeWord(codeWord);
    // Written even when the status is 0: code word 7 gives 7 with 2, code word 255 gives 255 with
    // 0.
    out = static_cast<int>(codeWord);
    return StatusOf(codeWord != 255);
  });
}

// The numbering differs between the two sides: values 1 here are the index widths, and values 2, 3
// and 4 come from the spectrum's peak values 3, 4 and 5.
int CBAFReadSpectrumLineData::GetPeakValues1(std::vector<double>& out)
{
  return ReadGuarded([&] { m_spectrum->GetIndexWidths(out); return StatusOf(out); });
}

int CBAFReadSpectrumLineData::GetPeakValues2(std::vector<double>& out)
{
  return ReadGuarded([&] { m_spectrum->GetPeakValues3(out); return StatusOf(out); });
}

int CBAFReadSpectrumLineData::GetPeakValues3(std::vector<double>& out)
{
  return ReadGuarded([&] { m_spectrum->GetPeakValues4(out); return StatusOf(out); });
}

int CBAFReadSpectrumLineData::GetPeakValues4(std::vector<double>& out)
{
  return ReadGuarded([&] { m_spectrum->GetPeakValues5(out); return StatusOf(out); });
}

// Gives 2 whenever the read returns, without looking at the values. The outputs are assigned after
// the read, so a failure leaves them untouched.
int CBAFReadSpectrumLineData::GetPeakRange(double& first, double& second)
{
  return ReadGuarded([&] {
    float firstPosition = 0.0f, lastPosition = 0.0f;
    m_spectrum->GetPositionRange(firstPosition, lastPosition);
    first = firstPosition;
    second = lastPosition;
    return static_cast<int>(READ::kReadDelivered);
  });
}

}  // namespace ZDAL::AIDA::BAF
