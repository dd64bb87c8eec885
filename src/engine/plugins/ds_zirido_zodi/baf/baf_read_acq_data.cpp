/*
 * Presents a BAF analysis as READ acquired data. Create opens the analysis reader and is entered
 * in the creator slot during static initialization. Calls that reach the reader run inside
 * ReadGuarded and share the meta information and quick-info collection fetched through MetaInfo
 * and Collection. Times and FillSpectra join the collection's columns row by row into spectrum
 * objects. For a growing analysis, Refresh has to come before GetNewSpectra, or the added rows are
 * not seen.
 */
#include "baf/baf_read_acq_data.h"

#include <algorithm>

#include "aida/aida_factory_exception.h"
#include "aida/format_id.h"
#include "aida/read_creator_registry.h"
#include "baf/baf_read_acq_data_meta_info.h"
#include "baf/baf_read_guard.h"
#include "baf/baf_read_quick_info.h"
#include "baf/baf_read_segment.h"
#include "baf/baf_read_spectrum.h"

namespace ZDAL::AIDA::BAF {

namespace {

// Handed to a spectrum whose row has no version 5 word.
constexpr int kNoAttribute = -1;

// The BAF reader is built in: its creator stands in the registration slot of format 16, which
// the plug-in's BAF export enters into the READ registry.
[[maybe_unused]] const bool kSlotFilled = (BafReadCreatorSlot() = &CBafReadAcqData::Create, true);

}  // namespace

CBafReadAcqData::CBafReadAcqData(std::shared_ptr<CAnalysisReadImpl> analysis) : m_analysis(std::move(analysis)) {}

boost::shared_ptr<READ::IAcquiredData> CBafReadAcqData::Create(const std::string& path)
{
  return ReadGuarded([&] {
    int ignored = 0;
    auto analysis = std::make_shared<CAnalysisReadImpl>(ignored, path);
    if (!analysis) throw CAIDAFactoryException(51, "BAFReadAnalysis", 36, "CBafReadAcqData::Create");
    return boost::shared_ptr<READ::IAcquiredData>(new CBafReadAcqData(analysis));
  });
}

std::shared_ptr<CAnalysisMetaInfoImpl> CBafReadAcqData::MetaInfo()
{
  // Only a result that is not null is kept; after a null one the next call asks the analysis
  // again.
  if (!m_metaInfo) m_metaInfo = m_analysis->GetMetaInfo();
  return m_metaInfo;
}

std::shared_ptr<CQuickInfoCollectionImpl> CBafReadAcqData::Collection()
{
  if (!m_collection) m_collection = m_analysis->GetQuickInfoCollection();
  return m_collection;
}

int CBafReadAcqData::TickLength()
{
  const auto metaInfo = MetaInfo();
  // The -1 is no usable length, so GetQuickInfo and Times check MetaInfo() before they use this
  // value.
  return metaInfo ? static_cast<int>(metaInfo->GetTimeTickLength()) : -1;
}

int CBafReadAcqData::GetAcquisitionGuid(std::string& out)
{
  return ReadGuarded([&] {
    m_analysis->GetAnalysisGuid(out);
    return StatusOf(out);
  });
}

bool CBafReadAcqData::IsAcquisitionRunning()
{
  return ReadGuarded([&] { return m_analysis->IsAcquisitionRunning(); });
}

int CBafReadAcqData::Refresh()
{
  return ReadGuarded([&] {
    const auto collection = Collection();
    if (!collection) return static_cast<int>(READ::kReadAbsent);
    m_analysis->Refresh();
    // The kept collection is updated in place, so Times and FillSpectra see the new rows without
    // fetching it again.
    collection->Update();
    return static_cast<int>(READ::kReadDelivered);
  });
}

boost::shared_ptr<READ::IAcquiredDataMetaInfo> CBafReadAcqData::GetMetaInfo()
{
  return ReadGuarded([&] {
    const auto metaInfo = MetaInfo();
    if (!metaInfo) return boost::shared_ptr<READ::IAcquiredDataMetaInfo>();
    return boost::shared_ptr<READ::IAcquiredDataMetaInfo>(new CBafReadAcqDataMetaInfo(metaInfo));
  });
}

boost::shared_ptr<READ::IQuickInfo> CBafReadAcqData::GetQuickInfo()
{
  return ReadGuarded([&] {
    const auto collection = Collection();
    // Both parts are required, as the quick info needs the tick length from the meta information.
    if (!collection || !MetaInfo()) return boost::shared_ptr<READ::IQuickInfo>();
    return boost::shared_ptr<READ::IQuickInfo>(new CBafReadQuickInfo(collection, TickLength()));
  });
}

int CBafReadAcqData::GetSegments(READ::SegmentList& out)
{
  return ReadGuarded([&] {
    out.clear();
    int count = 0;
    m_analysis->GetNumberOfSegments(count);
    if (count == 0) return static_cast<int>(READ::kReadAbsent);
    out.reserve(static_cast<size_t>(count));
    // Segments are asked for by an index from 1; the number that GetSegment reports back, not the
    // index, becomes the entry's first value.
    for (int index = 1; index <= count; ++index) {
      uint32_t segmentNumber = 0;
      const auto condition = m_analysis->GetSegment(segmentNumber, index);
      if (!condition) {
        // All or nothing: one segment that cannot be had discards those already collected.
        out.clear();
        return static_cast<int>(READ::kReadAbsent);
      }
      out.emplace_back(static_cast<int>(segmentNumber), boost::shared_ptr<READ::ISegment>(new CBafReadSegment(condition)));
    }
    return static_cast<int>(READ::kReadDelivered);
  });
}

int CBafReadAcqData::GetSegmentList(READ::SegmentList& out)
{
  return GetSegments(out);
}

std::vector<double> CBafReadAcqData::Times()
{
  const auto collection = Collection();
  // An empty result stands for "no times", and FillSpectra then delivers spectra without them.
  if (!collection || !collection->HasRetentionTimes() || !MetaInfo()) return {};
  const int tickLength = TickLength();
  std::vector<int64_t> ticks;
  collection->GetRetentionTimes(ticks);
  std::vector<double> times(ticks.size());
  // Ticks times tick length are microseconds: 1500 ticks of length 1000 give 1.5 seconds.
  // Converting to double first keeps the product out of integer overflow.
  for (size_t i = 0; i < ticks.size(); ++i) times[i] = static_cast<double>(ticks[i]) * tickLength * 0.000001;
  return times;
}

int CBafReadAcqData::FillSpectra(READ::SpectrumList& list)
{
  int count = 0;
  m_analysis->GetNumberOfSpectra(count);
  const size_t total = static_cast<size_t>(count);
  // Entries already in the list count as rows 0 to start - 1. A list of 3 with 5 rows available
  // gets rows 3 and 4, so the caller must not drop or reorder entries between calls.
  const size_t start = list.size();
  if (total == 0 || start >= total) return READ::kNoSpectra;
  const std::vector<double> times = Times();
  std::vector<int32_t> ids, attributes;
  if (const auto collection = Collection()) {
    collection->GetSpectrumNumbers(ids);
    if (collection->HasVersion5Words()) collection->GetVersion5Words(attributes);
  }
  const bool timed = !times.empty();
  // The shortest column decides: 10 indexed spectra, 8 ids and 7 times deliver 7 rows, so no row
  // is read past a column's end. Attributes do not limit the count.
  size_t end = std::min(total, ids.size());
  if (timed) end = std::min(end, times.size());
  if (end <= start) return READ::kNoSpectra;
  list.reserve(total);
  for (size_t i = start; i < end; ++i) {
    const SpectrumTime time = timed ? SpectrumTime{times[i], true} : SpectrumTime{};
    const int attribute = i < attributes.size() ? attributes[i] : kNoAttribute;
    list.emplace_back(ids[i], boost::shared_ptr<READ::IMSSpectrum>(new CBafReadSpectrum(m_analysis, ids[i], time, attribute)));
  }
  // The kind follows the analysis's total, not the number appended: one readable row out of 5 with
  // times is still reported as a time series.
  if (total == 1) return READ::kOneSpectrum;
  return timed ? READ::kTimeSeries : READ::kUnorderedSpectra;
}

int CBafReadAcqData::GetSpectra(READ::SpectrumList& out)
{
  return ReadGuarded([&] {
    out.clear();
    return FillSpectra(out);
  });
}

int CBafReadAcqData::GetNewSpectra(READ::SpectrumList& inOut)
{
  return ReadGuarded([&] {
    // The kind is dropped, so a caller learns of new spectra only from the list's size.
    FillSpectra(inOut);
    return static_cast<int>(READ::kReadDelivered);
  });
}

int CBafReadAcqData::GetSpectrumTimes(READ::SpectrumTimes& out)
{
  return ReadGuarded([&] {
    out.clear();
    const std::vector<double> times = Times();
    std::vector<int32_t> ids;
    if (const auto collection = Collection()) collection->GetSpectrumNumbers(ids);
    // Times and ids are paired by row, which holds only for equal counts; otherwise the output
    // stays empty although the status says delivered.
    if (!times.empty() && times.size() == ids.size()) {
      for (size_t i = 0; i < times.size(); ++i) out.emplace(times[i], ids[i]);
    }
    return static_cast<int>(READ::kReadDelivered);
  });
}

int CBafReadAcqData::GetSpectrumGuids(READ::SpectrumGuids& out)
{
  out.clear();
  return READ::kReadAbsent;
}

}  // namespace ZDAL::AIDA::BAF
