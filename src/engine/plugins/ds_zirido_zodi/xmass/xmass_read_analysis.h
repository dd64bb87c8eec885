#pragma once

#include <set>
#include <string>

#include <boost/shared_ptr.hpp>

#include "aida/read_interfaces.h"
#include "aida/std_file_helper.h"
#include "xmass/parameter_definition_collection_all_types.h"
#include "xmass/xmass_parameter_definitions.h"

namespace ZDAL::AIDA::XMASS {

// An opened XMASS analysis: the analysis directory that the opened path leads to, its
// spectrum directories (every directory below it holding a file "fid" in any case, numbered
// in the order of NumericLastComponentLess; for a FAST segment, its sibling SRef segments),
// whether the data are ICR data, and the parameter definitions of the first spectrum's
// acquisition mode. The meta data are parameters of the first spectrum, read anew on every
// call.
class CXmassReadAnalysis {
public:
  using SpectrumDirectories = std::set<std::string, NumericLastComponentLess>;

  // A spectrum directory, a file in one ("fid", "acqus", ...), a processed "pdata\N\1r", or a
  // directory above spectra. A missing path raises CAIDAFileException 120, an unreadable file
  // 128, a tree without "fid" 120 "found no fid files"; missing definitions content 146.
  explicit CXmassReadAnalysis(const std::string& path);

  const std::string& GetAnalysisName() const { return m_analysisDirectory; }
  const SpectrumDirectories& GetSpectrumDirectories() const { return m_spectrumDirectories; }
  bool IsIcr() const { return m_icr; }
  boost::shared_ptr<XmassParameterDefinitions> GetDefinitions() const { return m_definitions; }
  boost::shared_ptr<ParameterDefinitionCollectionAllTypes> GetDefinitionCollection() const { return m_collection; }

  // The parameter from "ACQUS", else "PDATA\1\PROCS" of the spectrum directory, as a string
  // value text: 2 when found, 0 when not (out unchanged). A file that cannot be opened raises
  // CAIDAFileException 98.
  int GetAnalysisParameter(std::string& out, const std::string& name, const std::string& spectrumDirectory) const;
  // The two words of "FCVer": 2 when both are there.
  int SplitSoftwareVersion(std::string& name, std::string& version) const;

  // Meta data of the first spectrum: 2 when found, 0 when not.
  int GetAcquisitionGuid(std::string& out) const;
  int GetOperatorName(std::string& out) const;
  int GetAcquisitionMethod(std::string& out) const;
  // "YYYY-MM-DDThh:mm:ss.mmm".
  int GetAcquisitionDateTime(std::string& out) const;
  int GetInstrumentType(READ::InstrumentTypeRecord& out) const;
  int GetInstrumentName(std::string& out) const;
  int GetAcquisitionSoftware(std::string& out) const;
  int GetAcquisitionSoftwareVersion(std::string& out) const;

private:
  void ResolveAnalysisDirectory(const std::string& path);
  int FirstParameter(std::string& out, const std::string& name) const;
  void ReadInstrumentId(READ::InstrumentTypeRecord& out) const;

  std::string m_analysisDirectory;
  std::string m_secondPath;
  bool m_icr = false;
  SpectrumDirectories m_spectrumDirectories;
  boost::shared_ptr<XmassParameterDefinitions> m_definitions;
  boost::shared_ptr<ParameterDefinitionCollectionAllTypes> m_collection;
};

}  // namespace ZDAL::AIDA::XMASS
