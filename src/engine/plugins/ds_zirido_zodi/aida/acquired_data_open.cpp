// READ::IAcquiredData::Open: from a path to the reader registered for its format.
#include "aida/aida_exceptions.h"
#include "aida/format_id.h"
#include "aida/read_creator_registry.h"
#include "aida/read_interfaces.h"

namespace ZDAL::AIDA::READ {

namespace {

constexpr const char* kSource = "ReadInterfaces";
constexpr const char* kOperation = "READ::IAcquiredData::Open";

}  // namespace

boost::shared_ptr<IAcquiredData> IAcquiredData::Open(const std::string& path)
{
  try {
    std::string analysisPath = path;
    const int formatId = FormatIdFromPath(analysisPath);
    ReadCreator creator = nullptr;
    // The lookup runs even for an unrecognised format, and a registered but null creator counts as
    // no reader.
    if (!ReadCreatorRegistry::Instance().Lookup(formatId, creator) || creator == nullptr) {
      // Code 48 reports a path whose format was not recognised, code 51 a recognised format
      // without a usable creator.
      if (formatId == kFormatUnknown) throw CAIDAFactoryException(48, kSource, 96, kOperation);
      throw CAIDAFactoryException(51, kSource, 100, kOperation);
    }
    return creator(analysisPath);
  } catch (const CAIDABaseException&) {
    // Keeps the class and code of AIDA errors, which the catch-all below would replace with code
    // 0.
    throw;
  } catch (...) {
    throw CAIDABaseException(0, kSource, 109, kOperation);
  }
}

}  // namespace ZDAL::AIDA::READ
