#pragma once

#include <string>
#include <utility>

#include "xmass/xmass_parameter_map.h"

namespace ZDAL::AIDA::XMASS {

// Where the files of one spectrum directory are and how its parameter map is filled: the
// processing parameters ("PDATA\1\PROCS"), for ICR "TILT" from "PDATA\1\PROC", then the
// acquisition parameters ("ACQUS", whose values win), and the synthetic "BufType" and "SEGNO"
// from the directory's name.
class XmassCompatibilityHelper {
public:
  // The directory is kept in normal form (NormalizePath).
  XmassCompatibilityHelper(const std::string& directory, bool icr);

  void GetFileNames(std::string& dataFile, std::string& typeFile) const;
  // Fills `map` and names the parameters of the data file ("NC", "TD", "BYTORDA"). A parameter
  // file without entries raises CAIDAContentException 17; a missing one is no error, but the
  // ICR "PROC" file must exist (CAIDAFileException 98).
  void ReadParameters(XmassParameterMap& map, std::string& scaleName, std::string& pointCountName,
                      std::string& byteOrderName) const;
  // ("1", segment number) for a directory ending in "SREF", ("1", "1") for "SLIN" or "FAST"
  // (any case), else ("0", "1").
  static std::pair<std::string, std::string> GetBufferType(const std::string& directory);

  const std::string& GetDirectory() const { return m_directory; }

private:
  std::string m_directory;
  bool m_icr;
};

}  // namespace ZDAL::AIDA::XMASS
