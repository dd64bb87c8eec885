#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "baflib/i_anonymous_data.h"

namespace ZDAL::AIDA::BAF::READ {

// The records of an analysis's extension file "extension.baf", listed by the GUID that names
// the kind of their data. A record list holds {record number, record} in file order.
class IAnalysisExtension {
public:
  using RecordList = std::vector<std::pair<uint32_t, std::shared_ptr<IAnonymousData>>>;

  // Whether a writer still holds the extension file.
  virtual bool IsAcquisitionRunning() = 0;
  // The GUID of the file's identification record as text.
  virtual void GetAnalysisGuid(std::string& out) = 0;
  // Reads from the first record on: `out` is emptied and receives every record whose GUID
  // equals `guidText` (either case). True when `out` is not empty.
  virtual bool GetRecords(RecordList& out, const std::string& guidText) = 0;
  // Continues behind the last record read with the GUID of the first entry of `inOut`,
  // appending; false without reading when `inOut` is empty or its first entry has no data.
  virtual bool GetMoreRecords(RecordList& inOut) = 0;
  virtual ~IAnalysisExtension() = default;
};

}  // namespace ZDAL::AIDA::BAF::READ
