/*
 * Answers a reader's queries from a stored FakeSpectrumRecord, with no file behind it. The
 * FakeSpectrum constructor builds the parameter object for every record, but the profile and line
 * data only when the record's flags ask for them. The int-returning getters report through their
 * status whether a value was delivered, while GetMasses reports failure by throwing what the
 * record's massesError selects.
 */
#include "fake_spectrum.h"

#include <algorithm>
#include <new>
#include <numeric>

#include "aida/aida_exceptions.h"

namespace zirido_fake {

using namespace ZDAL::AIDA::READ;

void FakeSpectrumData::GetMasses(std::vector<double>& out)
{
  // kBadAlloc has to be tested first, or it would leave as a content exception with that code.
  // Either throw leaves out untouched.
  if (m_massesError == FakeSpectrumRecord::kBadAlloc) throw std::bad_alloc();
  if (m_massesError != 0) throw ZDAL::AIDA::CAIDAContentException(m_massesError, "FakeReader", __LINE__, "masses");
  out = m_masses;
}

void FakeSpectrumData::GetIndices(std::vector<double>& out)
{
  // The count follows the intensities, not the masses: three intensities give 0, 1, 2.
  out.resize(m_intensities.size());
  std::iota(out.begin(), out.end(), 0.0);
}

void FakeSpectrumData::GetTotalIntensity(double& out)
{
  out = std::accumulate(m_intensities.begin(), m_intensities.end(), 0.0);
}

void FakeSpectrumData::GetIntensityRange(double& first, double& second)
{
  // With no points both outputs keep the caller's values; dereferencing the end iterators that
  // minmax_element returns would be undefined.
  if (m_intensities.empty()) return;
  const auto range = std::minmax_element(m_intensities.begin(), m_intensities.end());
  first = *range.first;
  second = *range.second;
}

int FakeSpectrumData::GetRawCount(unsigned& out)
{
  out = static_cast<unsigned>(m_intensities.size());
  return out == 0 ? kReadAbsent : kReadDelivered;
}

int FakeSpectrumData::GetPeakAttribute(int& out)
{
  out = 255;
  return kReadAbsent;
}

int FakeSpectrumData::GetPeakRange(double& first, double& second)
{
  GetIntensityRange(first, second);
  return kReadDelivered;
}

int FakeSpectrumParameter::GetPrecursorMasses(std::vector<double>& out)
{
  out = m_record.precursorMasses;
  return out.empty() ? kReadAbsent : kReadDelivered;
}

int FakeSpectrumParameter::GetTime(double& out)
{
  // Unlike GetPrecursorMasses, an absent time leaves out as it was.
  if (!m_record.hasTime) return kReadAbsent;
  out = m_record.time;
  return kReadDelivered;
}

int FakeSpectrumParameter::GetGuid(GUID& out)
{
  out = GUID_NULL;
  return kReadAbsent;
}

int FakeSpectrumParameter::GetSpectrumKey(ConditionKey& out)
{
  // The last argument is one more than the precursor count: none gives 1, two give 3. The key is
  // written to out even when IsValid then rejects it.
  out = ConditionKey(m_record.polarity, m_record.acquisitionMode, m_record.modeCode,
                     static_cast<int>(m_record.precursorMasses.size()) + 1);
  return out.IsValid() ? kReadDelivered : kReadAbsent;
}

FakeSpectrum::FakeSpectrum(const FakeSpectrumRecord& record) : m_parameter(new FakeSpectrumParameter(record))
{
  if (record.hasProfile) m_profile.reset(new FakeSpectrumData(record.profileMasses, record.profileIntensities, record.massesError));
  if (record.hasLines) m_lines.reset(new FakeSpectrumData(record.lineMasses, record.lineIntensities, record.massesError));
}

int FakeSpectrum::GetOrdinal(int& out)
{
  out = -1;
  return kReadUnsupported;
}

}  // namespace zirido_fake
