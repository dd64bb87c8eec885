/*
 * Presents an opened XMASS analysis through the READ interfaces. The work is done by the
 * CXmassReadAnalysis member, which finds the spectrum directories and parameter definitions while
 * it is constructed; the methods here pass its answers on or give fixed ones for data this format
 * does not supply. Spectrum numbers are positions in the analysis's ordered directory set, and
 * GetSpectra and GetSpectrumGuids both count through that set, so their numbers agree. Objects
 * must come from Create, which sets the self reference that GetMetaInfo needs.
 */
#include "xmass/xmass_read_acquisition_data.h"

#include "aida/aida_content_exception.h"
#include "aida/aida_log.h"
#include "ntb/calibrator.h"
#include "xmass/xmass_read_acqu_spectrum.h"
#include "xmass/xmass_util.h"
#include "zfl/zfl_guid.h"

namespace ZDAL::AIDA::XMASS {

namespace {

// CXmassReadAnalysis reports under the same source name, so log entries of the two differ only by
// code, number and message.
const char* const kSource = "XmassReadAnalysis";

}  // namespace

boost::shared_ptr<READ::IAcquiredData> CXmassReadAcquisitionData::Create(const std::string& path)
{
  try {
    boost::shared_ptr<CXmassReadAcquisitionData> data(new CXmassReadAcquisitionData(path));
    // The weak self reference can be set only once a shared_ptr owns the object, so this cannot
    // move into the constructor. While it is unset, GetMetaInfo returns null.
    data->m_self = data;
    return data;
  } catch (...) {
    HandleCurrentException();
  }
}

boost::shared_ptr<READ::IAcquiredDataMetaInfo> CXmassReadAcquisitionData::GetMetaInfo()
{
  const boost::shared_ptr<CXmassReadAcquisitionData> self = m_self.lock();
  if (!self) return nullptr;
  // This shared_ptr uses the reference count of self but points to the meta info base, so holding
  // the meta info alone keeps the whole object and its analysis alive.
  return boost::shared_ptr<READ::IAcquiredDataMetaInfo>(self, static_cast<READ::IAcquiredDataMetaInfo*>(self.get()));
}

int CXmassReadAcquisitionData::GetSegments(READ::SegmentList& out)
{
  out.clear();
  return 1;
}

int CXmassReadAcquisitionData::GetSpectra(READ::SpectrumList& out)
{
  const CXmassReadAnalysis::SpectrumDirectories& directories = m_analysis.GetSpectrumDirectories();
  // This exit comes before the clear below, so the caller's list is left as it was.
  if (directories.empty()) return READ::kNoSpectra;
  try {
    out.clear();
    out.reserve(directories.size());
    int number = 0;
    for (const std::string& directory : directories) {
      const int type = CXMassUtil::GetAcquisitionForModeSpectrum(directory);
      if (type == kXmassUnknown) {
        CAIDALog::Instance().LogException(
            CAIDAContentException(258, kSource, 85, "unknown xmass spectrum acquisition mode"), kAidaLogError);
      }
      // Only a light proxy is made here; the spectrum's parameter files are loaded when one of its
      // faces is first asked for. Listing a large analysis thus does not load all spectra.
      out.emplace_back(number, boost::shared_ptr<READ::IMSSpectrum>(new CXmassReadAcquSpectrumProxy(
                                   directory, number, type, m_analysis.GetDefinitionCollection())));
      ++number;
    }
    return out.size() == 1 ? READ::kOneSpectrum : READ::kUnorderedSpectra;
  } catch (...) {
    HandleCurrentException();
  }
}

int CXmassReadAcquisitionData::GetSpectrumTimes(READ::SpectrumTimes& out)
{
  // No times are collected for this format; clearing keeps old entries of the caller from passing
  // as results.
  out.clear();
  return 0;
}

int CXmassReadAcquisitionData::GetSpectrumGuids(READ::SpectrumGuids& out)
{
  out.clear();
  try {
    int number = 0;
    for (const std::string& directory : m_analysis.GetSpectrumDirectories()) {
      std::string text;
      // The result is all or nothing: one spectrum without a usable "ID" empties the map and ends
      // the loop, so a caller never gets identifiers for just a part of the spectra. The parameter
      // is read from the files of each directory again on every call.
      if (m_analysis.GetAnalysisParameter(text, "ID", directory) != 2 || text.empty() || text == "0") {
        out.clear();
        break;
      }
      GUID guid;
      ZFL::GENERIC::ZflGuid::FromString(guid, text);
      // For a repeated GUID emplace keeps the first spectrum, and the number still advances. If
      // three spectra carry the GUIDs A, A and B, the map holds A -> 0 and B -> 2, which still
      // match the numbers from GetSpectra.
      if (!out.emplace(guid, number).second) {
        CAIDALog::Instance().LogException(
            CAIDAContentException(25, kSource, 265,
                                  "guid " + text + " for spectrum " + directory + " occured more then once"),
            kAidaLogWarning);
      }
      ++number;
    }
  } catch (...) {
    HandleCurrentException();
  }
  return out.empty() ? 0 : 2;
}

int CXmassReadAcquisitionData::GetParameterIds(ParameterIdMap& out)
{
  // The definitions pointer needs no null check: the constructor of CXmassReadAnalysis throws when
  // it finds none. The definitions belong to the first spectrum's acquisition mode and serve the
  // whole analysis.
  return m_analysis.GetDefinitions()->GetParameterIds(out);
}

int CXmassReadAcquisitionData::GetParameterDefinitions(ParameterDefinitionMap<std::vector<std::string>>& out)
{
  return m_analysis.GetDefinitions()->GetParameterDefinitions(out);
}

int CXmassReadAcquisitionData::GetParameterDefinitions(ParameterDefinitionMap<std::vector<double>>& out)
{
  return m_analysis.GetDefinitions()->GetParameterDefinitions(out);
}

int CXmassReadAcquisitionData::GetParameterDefinitions(ParameterDefinitionMap<std::vector<int>>& out)
{
  return m_analysis.GetDefinitions()->GetParameterDefinitions(out);
}

int CXmassReadAcquisitionData::GetParameterDefinitions(ParameterDefinitionMap<std::string>& out)
{
  return m_analysis.GetDefinitions()->GetParameterDefinitions(out);
}

int CXmassReadAcquisitionData::GetParameterDefinitions(ParameterDefinitionMap<double>& out)
{
  return m_analysis.GetDefinitions()->GetParameterDefinitions(out);
}

int CXmassReadAcquisitionData::GetParameterDefinitions(ParameterDefinitionMap<int>& out)
{
  return m_analysis.GetDefinitions()->GetParameterDefinitions(out);
}

int CXmassReadAcquisitionData::GetParameterDefinitions(READ::DefinitionEntries& out)
{
  return m_analysis.GetDefinitions()->GetParameterDefinitions(out);
}

int CXmassReadAcquisitionData::GetAcquisitionRate(int& out)
{
  out = -1;
  return 1;
}

int CXmassReadAcquisitionData::GetAnalysisName(std::string& out)
{
  // The name is the full path of the resolved directory, not its last component; opening a "fid"
  // file gives the directory that holds it.
  out = m_analysis.GetAnalysisName();
  return 2;
}

int CXmassReadAcquisitionData::GetAdditionalText(std::string& out)
{
  out.clear();
  return 0;
}

int CXmassReadAcquisitionData::GetAdditionalNumber(unsigned& out)
{
  out = 0;
  return 1;
}

int CXmassReadAcquisitionData::GetAdditionalCode(unsigned& out)
{
  // Whether the data are ICR data is decided once, from the first spectrum, when the analysis is
  // opened.
  out = m_analysis.IsIcr() ? 0 : 7;
  return m_analysis.IsIcr() ? 0 : 2;
}

int CXmassReadAcquisitionData::GetReferenceCalibrators(READ::ReferenceCalibrators& out)
{
  out.clear();
  return 1;
}

}  // namespace ZDAL::AIDA::XMASS
