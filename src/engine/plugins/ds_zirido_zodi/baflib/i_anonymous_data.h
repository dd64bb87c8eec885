#pragma once

#include "aida/i_serializable_data.h"
#include "platform/win/guid.h"
#include "zfl/binary.h"

namespace ZDAL::AIDA {

// A record of an analysis's extension file: a GUID naming the kind of its data, and the data
// bytes, which a serialisable object of that kind can read.
class IAnonymousData {
public:
  virtual GUID GetGuid() const = 0;
  virtual ZFL::GENERIC::CBinary GetData() const = 0;
  // False without data bytes; otherwise `target` reads them from their start.
  virtual bool ReadInto(ISerializableData& target) const = 0;
  virtual ~IAnonymousData() = default;
};

}  // namespace ZDAL::AIDA
