/*
 * Serves an analysis held in memory through the READ interfaces, so that tests need no data on
 * disk. A test stores its record with SetFakeAnalysis, and the creator then builds a reader around
 * a copy of it and notes the requested path. The record has to be set before the reader is
 * created, since later changes do not reach existing readers. Record and path list are shared by
 * the whole process and last until they are replaced or cleared.
 */
#include "fake_acquired_data.h"

#include "aida/parameter_definition_entry_impl.h"
#include "fake_spectrum.h"

namespace zirido_fake {

using namespace ZDAL::AIDA;
using namespace ZDAL::AIDA::READ;

namespace {

// A function-local static is built on first use, so a creator called before SetFakeAnalysis serves
// a default record.
FakeAnalysisRecord& servedAnalysis()
{
  static FakeAnalysisRecord analysis;
  return analysis;
}

std::vector<std::string>& creatorPaths()
{
  static std::vector<std::string> paths;
  return paths;
}

template <typename T>
void addEntries(const ParameterDefinitionMap<T>& definitions, DefinitionEntries& out)
{
  for (const auto& [id, definition] : definitions) {
    out.emplace(id, boost::shared_ptr<IParameterDefinitionEntry>(new ParameterDefinitionEntryImpl<T, int>(definition)));
  }
}

}  // namespace

void SetFakeAnalysis(const FakeAnalysisRecord& analysis)
{
  servedAnalysis() = analysis;
}

const std::vector<std::string>& FakeCreatorPaths()
{
  // The reference stays tied to the live list: later creations extend it and clearing empties it.
  return creatorPaths();
}

void ClearFakeCreatorPaths()
{
  creatorPaths().clear();
}

boost::shared_ptr<IAcquiredData> CreateFakeAcquiredData(const std::string& path)
{
  // The path is only noted, never opened; it has no influence on the analysis served.
  creatorPaths().push_back(path);
  return boost::shared_ptr<IAcquiredData>(new FakeAcquiredData(servedAnalysis()));
}

int FakeAcquiredData::text(const std::string& value, std::string& out)
{
  // Assigned even when empty, so no earlier text of the caller remains beside kReadAbsent.
  out = value;
  return value.empty() ? kReadAbsent : kReadDelivered;
}

int FakeAcquiredData::GetSegments(SegmentList& out)
{
  out.clear();
  return kReadUnsupported;
}

int FakeAcquiredData::GetSpectra(SpectrumList& out)
{
  out.clear();
  for (const FakeSpectrumRecord& record : m_analysis.spectra) {
    out.emplace_back(record.number, boost::shared_ptr<IMSSpectrum>(new FakeSpectrum(record)));
  }
  // A layout set by the test wins over the spectrum count, even when the list is empty.
  if (m_analysis.layout != 0) return m_analysis.layout;
  if (out.empty()) return kNoSpectra;
  return out.size() == 1 ? kOneSpectrum : kTimeSeries;
}

int FakeAcquiredData::GetSpectrumTimes(SpectrumTimes& out)
{
  out.clear();
  for (const FakeSpectrumRecord& record : m_analysis.spectra) {
    // Spectra without a time are left out, so this list can be shorter than the one from
    // GetSpectra.
    if (record.hasTime) out.emplace(record.time, record.number);
  }
  return out.empty() ? kReadAbsent : kReadDelivered;
}

int FakeAcquiredData::GetSpectrumGuids(SpectrumGuids& out)
{
  out.clear();
  return kReadAbsent;
}

int FakeAcquiredData::GetParameterIds(ParameterIdMap& out)
{
  out = m_analysis.parameterIds;
  return out.empty() ? kReadAbsent : kReadDelivered;
}

int FakeAcquiredData::GetParameterDefinitions(DefinitionEntries& out)
{
  addEntries(m_analysis.stringDefinitions, out);
  addEntries(m_analysis.doubleDefinitions, out);
  addEntries(m_analysis.intDefinitions, out);
  return out.empty() ? kReadAbsent : kReadDelivered;
}

int FakeAcquiredData::GetAcquisitionRate(int& out)
{
  out = -1;
  return kReadUnsupported;
}

int FakeAcquiredData::GetInstrumentType(InstrumentTypeRecord& out)
{
  out = m_analysis.instrument;
  // Type code 0 means that no instrument was set; the record is copied out either way.
  return out.typeCode == 0 ? kReadAbsent : kReadDelivered;
}

int FakeAcquiredData::GetAdditionalNumber(unsigned& out)
{
  out = 0;
  return kReadUnsupported;
}

int FakeAcquiredData::GetAdditionalCode(unsigned& out)
{
  out = 0;
  return kReadUnsupported;
}

}  // namespace zirido_fake
