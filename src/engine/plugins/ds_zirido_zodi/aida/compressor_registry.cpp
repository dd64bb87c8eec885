/*
 * Finds the installed compressor libraries by the GUID in their file names and opens one on
 * request. Construction reads the settings, scans the folder and then checks the standard GUID
 * against the result. Lookups afterwards only read the map, and a library is loaded only when
 * GetCompressor is called.
 */
#include "aida/compressor_registry.h"

#include <vector>

#include "aida/aida_exceptions.h"
#include "aida/compression_impl.h"
#include "aida/registry_helper.h"
#include "aida/std_file_helper.h"
#include "aida/text_helpers.h"
#include "zfl/zfl_base_exception.h"

namespace ZDAL::AIDA {

namespace {

constexpr const char* kCompressionKey = "SOFTWARE\\Zirido Instruments\\AIDA\\Compression";

std::string readSetting(const char* name)
{
  return ReadRegistryString(kRootLocalMachine, kCompressionKey, name, "", false);
}

}  // namespace

CompressorRegistry& CompressorRegistry::Instance()
{
  static CompressorRegistry registry;
  return registry;
}

CompressorRegistry::CompressorRegistry()
{
  const std::string standard = readSetting("Standard");
  if (!standard.empty()) ZFL::GENERIC::ZflGuid::FromString(m_standard, standard);
  m_location = readSetting("Location");
  if (!m_location.empty()) scanLocation();
  // Must follow the scan, which fills the map; a standard GUID without a library becomes nil.
  if (m_libraries.count(m_standard) == 0) m_standard = GUID_NULL;
}

void CompressorRegistry::scanLocation()
{
  try {
    std::vector<std::string> paths;
    FindFilesWithExtension(paths, m_location, "DLL");
    for (const std::string& found : paths) {
      const std::string path = NormalizePath(found);
      std::string name = path;
      LastPathComponent(name);
      ToUpper(name);
      RemoveSubstring(name, ".DLL");
      std::vector<std::string> pieces;
      Tokenize(pieces, '_', name);
      // Upper-casing lets compressor_<GUID>.dll match too. A further underscored part makes three
      // pieces, and the file is skipped.
      if (pieces.size() != 2 || pieces[0] != "COMPRESSOR") continue;
      GUID guid = GUID_NULL;
      ZFL::GENERIC::ZflGuid::FromString(guid, pieces[1]);
      // If two files carry the same GUID, emplace keeps the first path.
      m_libraries.emplace(guid, path);
    }
  } catch (const CAIDABaseException&) {
    // A failed scan leaves no partial list, and construction still completes.
    m_libraries.clear();
  } catch (const ZFL::GENERIC::GuidGenerationException&) {
    m_libraries.clear();
  }
}

bool CompressorRegistry::Contains(const GUID& guid) const
{
  return m_libraries.count(guid) != 0;
}

boost::shared_ptr<ICompressor> CompressorRegistry::GetCompressor(const GUID& guid) const
{
  const auto found = m_libraries.find(guid);
  if (guid == GUID_NULL || found == m_libraries.end()) return boost::shared_ptr<ICompressor>();
  return boost::shared_ptr<ICompressor>(new CompressionImpl(found->second));
}

}  // namespace ZDAL::AIDA
