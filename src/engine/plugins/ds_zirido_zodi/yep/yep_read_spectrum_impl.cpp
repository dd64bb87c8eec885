/*
 * Fetches a spectrum's blocks from the container and serves its views from the decoded result. A
 * view request drives the load: the block is read, checked or decoded into members, and a load
 * state records the outcome. The profile and peak views are handed out only in state kLoaded, so
 * their data methods use the members without testing the state. Parameters come partly from the
 * header record and partly from the peak block, which is therefore kept after decoding. Where a
 * getter returns a status, 2 goes with a delivered value and 0 with none.
 */
#include "yep/yep_read_spectrum_impl.h"

#include <algorithm>

#include "aida/aida_content_exception.h"
#include "aida/aida_invalid_index_exception.h"
#include "yep/descriptor_codes.h"
#include "yep/module_blocks.h"
#include "yep/yep_exception_translation.h"
#include "yep/yep_spectrum_blocks.h"

namespace ZDAL::AIDA::YEP {

namespace {

constexpr int kUnknownCode = kUnknownDescriptorCode;

void rangeOf(const std::vector<double>& values, double& first, double& second)
{
  // For an empty vector minmax_element returns the end iterator, which must not be dereferenced,
  // so the range becomes 0 to 0.
  if (values.empty()) {
    first = second = 0.0;
    return;
  }
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  first = *low;
  second = *high;
}

int polarityOf(const std::vector<double>& descriptors)
{
  // The code sits at index 2, so a record with only two descriptors counts as unknown instead of
  // being read past its end.
  return descriptors.size() < 3 ? kUnknownCode : PolarityCode(descriptors[2], false);
}

int scanModeOf(const std::vector<double>& descriptors)
{
  return descriptors.size() < 4 ? kUnknownCode : ScanModeCode(descriptors[3]);
}

int delivered(int code) { return code == kUnknownCode ? 0 : 2; }

}  // namespace

std::atomic<uint64_t> CYepReadSpectrumImpl::s_blockReads{0};

CYepReadSpectrumImpl::CYepReadSpectrumImpl(std::shared_ptr<Yellop::CYellop> container,
                                           std::shared_ptr<HeaderList> headers, uint32_t index,
                                           std::shared_ptr<ParameterTypeMap> types)
    : m_headers(std::move(headers)), m_index(index), m_container(std::move(container)), m_types(std::move(types))
{
  // header() dereferences the list without a null test, so a missing list is refused here. The
  // index is left unchecked, because the list can change later and header() tests it at each use.
  if (!m_headers)
    throw CAIDAContentException(136, "YepReadSpectrumImpl", 162, "CYepReadSpectrumImpl::CYepReadSpectrumImpl");
}

boost::shared_ptr<CYepReadSpectrumImpl> CYepReadSpectrumImpl::Create(std::shared_ptr<Yellop::CYellop> container,
                                                                     std::shared_ptr<HeaderList> headers,
                                                                     uint32_t index,
                                                                     std::shared_ptr<ParameterTypeMap> types)
{
  boost::shared_ptr<CYepReadSpectrumImpl> made(
      new CYepReadSpectrumImpl(std::move(container), std::move(headers), index, std::move(types)));
  // The constructor cannot do this, as no shared pointer owns the object yet. The link is weak so
  // that the object does not keep itself alive.
  made->m_self = made;
  return made;
}

const AIDAQuickInfo& CYepReadSpectrumImpl::header() const
{
  if (m_index < m_headers->size()) return (*m_headers)[m_index];
  throw CAIDAInvalidIndexException(32, "YepReadSpectrumImpl", 0,
                                   "spectrum index " + std::to_string(m_index) + " beyond the " +
                                       std::to_string(m_headers->size()) + " spectrum headers");
}

bool CYepReadSpectrumImpl::readBlock(uint32_t kind, ZFL::GENERIC::CBinary& out) const
{
  // The lookup comes before the count, so an index outside the list throws without being counted.
  // A read that finds an empty block does count.
  const AIDAQuickInfo& record = header();
  ++s_blockReads;
  ReadModuleBlock(*m_container, static_cast<uint32_t>(record.analysisKey0), static_cast<uint32_t>(record.analysisKey1),
                  static_cast<uint32_t>(record.spectrumNumber), kind, record.moduleId, out);
  return out.GetSize() != 0;
}

void CYepReadSpectrumImpl::loadProfile()
{
  // The state is written last. If reading or checking throws, it stays kNotLoaded and the next
  // request tries again, while kNoBlock is remembered and spares further reads.
  WithYepTranslation([&] {
    ZFL::GENERIC::CBinary block;
    if (!readBlock(kModuleProfile, block)) {
      m_profileState = kNoBlock;
      return 0;
    }
    CheckProfile(block, m_profile);
    // Only a profile whose intensities still lie in the block needs the block later. A run-length
    // profile has already been expanded into m_profile, so its block is let go.
    if (m_profile.inBlock) m_profileBlock = std::move(block);
    m_profileState = kLoaded;
    return 0;
  });
}

void CYepReadSpectrumImpl::loadPeaks()
{
  WithYepTranslation([&] {
    ZFL::GENERIC::CBinary block;
    if (!readBlock(kModulePeaks, block)) {
      m_peakState = kNoBlock;
      return 0;
    }
    DecodePeaks(block, m_calibrator, m_peakMasses, m_peakIntensities);
    // Parameter values and parent masses are decoded from this copy later, when somebody asks for
    // them.
    m_peakBlock = block;
    m_peakState = kLoaded;
    return 0;
  });
}

boost::shared_ptr<READ::IMSSpectrumParameter> CYepReadSpectrumImpl::GetParameter()
{
  const boost::shared_ptr<CYepReadSpectrumImpl> self = m_self.lock();
  if (!self) return {};
  // The returned pointer shares ownership with the whole object but points at one of its bases, so
  // holding any single view keeps all the loaded data alive. No block is read for this view.
  return boost::shared_ptr<READ::IMSSpectrumParameter>(self, static_cast<DETAIL::IReadMSSpectrumParameterAdaptor*>(this));
}

boost::shared_ptr<READ::IMSSpectrumRawData> CYepReadSpectrumImpl::GetRawData()
{
  if (m_profileState == kNotLoaded) loadProfile();
  const boost::shared_ptr<CYepReadSpectrumImpl> self = m_self.lock();
  // A spectrum without a profile block yields a null view, which is how a caller learns that there
  // is no profile.
  if (m_profileState != kLoaded || !self) return {};
  return boost::shared_ptr<READ::IMSSpectrumRawData>(self, static_cast<DETAIL::IReadMSSpectrumRawDataAdaptor*>(this));
}

boost::shared_ptr<READ::IMSSpectrumReducedData> CYepReadSpectrumImpl::GetReducedData()
{
  if (m_peakState == kNotLoaded) loadPeaks();
  const boost::shared_ptr<CYepReadSpectrumImpl> self = m_self.lock();
  if (m_peakState != kLoaded || !self) return {};
  return boost::shared_ptr<READ::IMSSpectrumReducedData>(self,
                                                          static_cast<DETAIL::IReadMSSpectrumReducedDataAdaptor*>(this));
}

void CYepReadSpectrumImpl::decodeParameters()
{
  // The parameter values are stored in the peak block, so asking for them can trigger its first
  // read. Without that block both value maps stay as they are.
  if (m_peakState == kNotLoaded) loadPeaks();
  if (m_peakState != kLoaded) return;
  WithYepTranslation([&] {
    const std::vector<uint8_t>& bytes = m_peakBlock.Bytes();
    ValueRecordView(bytes.data(), bytes.size()).DecodeSpectrumParameterValues(m_doubleValues, m_intValues, *m_types);
    return 0;
  });
}

int CYepReadSpectrumImpl::GetParameterValues(ParameterValues<double>& out)
{
  // An empty map doubles as the mark for not decoded yet. One decoding fills the double and the
  // int map together, so the other overload usually finds its values ready.
  if (m_doubleValues.empty()) decodeParameters();
  out = m_doubleValues;
  return out.empty() ? 0 : 2;
}

int CYepReadSpectrumImpl::GetParameterValues(ParameterValues<int>& out)
{
  if (m_intValues.empty()) decodeParameters();
  out = m_intValues;
  return out.empty() ? 0 : 2;
}

int CYepReadSpectrumImpl::GetCalibrator(NTB::CCalibrator& out)
{
  if (!IsCalibratedEsquire(m_calibrator)) loadPeaks();
  out = m_calibrator;
  return IsCalibratedEsquire(m_calibrator) ? 2 : 0;
}

int CYepReadSpectrumImpl::GetPrecursorMasses(std::vector<double>& out)
{
  return WithYepTranslation([&] {
    out.clear();
    const AIDAQuickInfo& record = header();
    // When the header record marks its parent masses as valid, its list is final even if empty,
    // and the peak block is not consulted. Otherwise the masses come from an item in that block.
    if (record.valid[5]) {
      out = record.parentMasses;
      return out.empty() ? 0 : 2;
    }
    if (m_peakState == kNotLoaded) loadPeaks();
    if (m_peakState == kLoaded) ReadParentMassItem(m_peakBlock, out);
    return out.empty() ? 0 : 2;
  });
}

int CYepReadSpectrumImpl::GetTime(double& out)
{
  return WithYepTranslation([&] {
    out = header().retentionTime;
    // A time of exactly 0.0 counts as not known: the value is still written, but the status is 0.
    return out != 0.0 ? 2 : 0;
  });
}

int CYepReadSpectrumImpl::GetGuid(GUID& out)
{
  out = GUID{};
  return 0;
}

int CYepReadSpectrumImpl::GetPolarity(int& out)
{
  return WithYepTranslation([&] {
    // The member's starting value in the class has to equal kUnknownCode, or the header would not
    // be consulted at all. A code that stays unknown is looked up again on the next call.
    if (m_polarity == kUnknownCode) m_polarity = polarityOf(header().descriptors);
    out = m_polarity;
    return delivered(out);
  });
}

int CYepReadSpectrumImpl::GetModeCode(int& out)
{
  return WithYepTranslation([&] {
    if (m_scanMode == kUnknownCode) m_scanMode = scanModeOf(header().descriptors);
    out = m_scanMode;
    return delivered(out);
  });
}

int CYepReadSpectrumImpl::GetAcquisitionMode(int& out)
{
  out = kUnknownCode;
  return 0;
}

int CYepReadSpectrumImpl::GetSpectrumKey(READ::ConditionKey& out)
{
  out = READ::ConditionKey(255, 255, 255, -1);
  return 0;
}

int CYepReadSpectrumImpl::GetPeakAttribute(int& out)
{
  out = kUnknownCode;
  return 0;
}

int CYepReadSpectrumImpl::GetPeakRange(double& first, double& second)
{
  first = second = 0.0;
  return 2;
}

void CYepReadSpectrumImpl::RawGetMasses(std::vector<double>& out) { ProfileMasses(m_profile, out); }

void CYepReadSpectrumImpl::RawGetIntensitiesFloat(std::vector<float>& out)
{
  // The values pass through double, which holds every 32-bit integer exactly, and are rounded only
  // in the step to float: 16777217 becomes 16777216.
  std::vector<double> values;
  ProfileIntensities(m_profileBlock, m_profile, values);
  out.assign(values.begin(), values.end());
}

void CYepReadSpectrumImpl::RawGetIndexAxis(std::vector<double>& out)
{
  out.resize(m_profile.points);
  // The axis holds the profile's own point numbers, not positions in the vector: a first index of
  // 100 with 3 points gives 100, 101, 102.
  for (size_t k = 0; k < out.size(); ++k) out[k] = m_profile.firstIndex + static_cast<double>(k);
}

void CYepReadSpectrumImpl::RawGetTotalIntensity(double& out) { out = ProfileTotalIntensity(m_profileBlock, m_profile); }

void CYepReadSpectrumImpl::RawGetIntensityRange(double& first, double& second)
{
  std::vector<double> values;
  ProfileIntensities(m_profileBlock, m_profile, values);
  rangeOf(values, first, second);
}

void CYepReadSpectrumImpl::ReducedGetIntensitiesFloat(std::vector<float>& out)
{
  out.assign(m_peakIntensities.begin(), m_peakIntensities.end());
}

void CYepReadSpectrumImpl::ReducedGetTotalIntensity(double& out)
{
  // This total is taken from the header record and not summed from the peaks, unlike the profile's
  // total. The header lookup can throw, hence the translation.
  out = WithYepTranslation([&] { return header().totalIonCurrent; });
}

void CYepReadSpectrumImpl::ReducedGetIntensityRange(double& first, double& second)
{
  rangeOf(m_peakIntensities, first, second);
}

}  // namespace ZDAL::AIDA::YEP
