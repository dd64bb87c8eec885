/*
 * Checks the directory, resolves the letter case of the analysis file and lets CreateZodiAnalysis
 * build the reader, keeping every failure within the ZODI exceptions.
 */
#include "plugin/open_zodi_analysis.h"

#include "aida/std_file_helper.h"
#include "pal/file_name_match.h"
#include "zodi/caida_analysis.h"
#include "zodi/zodi_exceptions.h"

namespace raxoeng {

boost::shared_ptr<ZODI::IAnalysis> OpenZodiAnalysis(const std::string& directory, const std::string& fileName)
{
  if (ZDAL::AIDA::GetPathStatus(directory) != ZDAL::AIDA::kPathDirectory) throw ZODI::ZODIFileException(257);
  try {
    const std::string analysisFile = PAL::resolvePathNoCase(directory + "/" + fileName);
    boost::shared_ptr<ZODI::IAnalysis> analysis = ZODI::CreateZodiAnalysis(analysisFile);
    if (!analysis) throw ZODI::ZODIBaseException(1);
    return analysis;
  } catch (const ZODI::ZODIBaseException&) {
    // Without this clause the null-result exception above, like other ZODI failures, would fall
    // into the handlers below and lose its code.
    throw;
  } catch (const std::exception& error) {
    throw ZODI::ZODIBaseException(2, error.what());
  } catch (...) {
    throw ZODI::ZODIBaseException(2);
  }
}

}  // namespace raxoeng
