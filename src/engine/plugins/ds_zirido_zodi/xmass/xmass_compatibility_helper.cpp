/*
 * Locates the files of one spectrum directory and merges its parameter files into one map. Later
 * sources are laid over earlier ones, and the entries derived from the directory name come last,
 * so they replace equally named ones from the files.
 */
#include "xmass/xmass_compatibility_helper.h"

#include "aida/aida_content_exception.h"
#include "aida/std_file_helper.h"
#include "aida/text_helpers.h"
#include "xmass/xmass_util.h"

namespace ZDAL::AIDA::XMASS {

namespace {

// A text shorter than the tail gives npos, so the sum in the second test is only formed for a real
// match.
bool endsWith(const std::string& text, const std::string& tail)
{
  const size_t at = text.rfind(tail);
  return at != std::string::npos && at + tail.size() == text.size();
}

}  // namespace

XmassCompatibilityHelper::XmassCompatibilityHelper(const std::string& directory, bool icr)
    : m_directory(NormalizePath(directory)), m_icr(icr)
{
}

void XmassCompatibilityHelper::GetFileNames(std::string& dataFile, std::string& typeFile) const
{
  dataFile = m_directory + "/fid";
  typeFile = m_directory + "/SPTYPE";
}

std::pair<std::string, std::string> XmassCompatibilityHelper::GetBufferType(const std::string& directory)
{
  std::string text = directory;
  ToUpper(text);
  if (endsWith(text, "SREF")) {
    const size_t slash = text.rfind('/');
    // The segment is what stands between the last '/' and the suffix: "data/3SREF" gives from 5
    // and to 6, hence "3", and a bare "SREF" gives an empty segment. Offsets found in the
    // upper-case copy are applied to the original, so ToUpper must keep the length.
    const size_t from = slash == std::string::npos ? 0 : slash + 1;
    const size_t to = text.size() - 4;
    return {"1", from <= to ? directory.substr(from, to - from) : std::string()};
  }
  if (endsWith(text, "SLIN") || endsWith(text, "FAST")) return {"1", "1"};
  return {"0", "1"};
}

void XmassCompatibilityHelper::ReadParameters(XmassParameterMap& map, std::string& scaleName,
                                              std::string& pointCountName, std::string& byteOrderName) const
{
  scaleName = "NC";
  pointCountName = "TD";
  byteOrderName = "BYTORDA";
  const bool procsOk = CXMassUtil::ReadParameterFile(map, m_directory + "/PDATA/1/PROCS");
  if (m_icr) {
    const std::string tilt = CXMassUtil::ReadSingleParameter("TILT", m_directory + "/PDATA/1/PROC");
    // An empty TILT is not stored, so whatever PROCS supplied under that name stays.
    if (!tilt.empty()) map["TILT"] = tilt;
  }
  const bool acqusOk = CXMassUtil::ReadParameterFile(map, m_directory + "/ACQUS");
  const auto [bufferType, segment] = GetBufferType(m_directory);
  map["BufType"] = bufferType;
  map["SEGNO"] = segment;
  // Tested only after everything is read, so the caller's map is already filled when the exception
  // leaves.
  if (!procsOk || !acqusOk) {
    throw CAIDAContentException(17, "XmassCompatibilityHelper", __LINE__, "CXmassWriteSpectrum::CXmassWriteSpectrum");
  }
}

}  // namespace ZDAL::AIDA::XMASS
