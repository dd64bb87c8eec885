#pragma once

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "aida/i_compressor.h"
#include "platform/win/guid.h"
#include "zfl/zfl_guid.h"

namespace ZDAL::AIDA {

// The installed compressor libraries by GUID, from the registry key
// "SOFTWARE\Zirido Instruments\AIDA\Compression" (values "Location" and "Standard").
class CompressorRegistry {
public:
  // The process-wide registry, built on first use; a construction that throws is tried
  // again on the next call.
  static CompressorRegistry& Instance();

  // Reads the registry and scans the location. A "Standard" text that is no GUID throws
  // GuidGenerationException; an unreachable registry CZflSuppException 33.
  CompressorRegistry();

  bool Contains(const GUID& guid) const;
  // A new compressor over the library of the GUID; empty for the nil GUID or one not installed.
  boost::shared_ptr<ICompressor> GetCompressor(const GUID& guid) const;

  const std::string& GetLocation() const { return m_location; }
  // The standard compressor's GUID; nil when "Standard" names none that is installed.
  const GUID& GetStandardGuid() const { return m_standard; }

private:
  void scanLocation();

  std::string m_location;
  GUID m_standard = GUID_NULL;
  std::map<GUID, std::string, ZFL::GENERIC::ZflGuidLess> m_libraries;
};

}  // namespace ZDAL::AIDA
