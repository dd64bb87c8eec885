#pragma once

#include <string>

#include "platform/win/guid.h"
#include "zfl/i_binary_base.h"
#include "zfl/o_binary_base.h"

namespace ZDAL::AIDA {

// A value that writes itself to and reads itself from the ZFL streams, identified by a type
// GUID. Deserialize replaces the object's content with what it reads; failures are the
// stream errors (CZflSuppException) or AIDA exceptions.
// The GUID of a type GUID text (36 characters, no braces); GuidGenerationException otherwise.
GUID TypeGuidFromText(const std::string& text);

class ISerializableData {
public:
  virtual GUID GetTypeGuid() const = 0;
  virtual ZFL::GENERIC::OBinaryBase& Serialize(ZFL::GENERIC::OBinaryBase& stream) const = 0;
  virtual ZFL::GENERIC::IBinaryBase& Deserialize(ZFL::GENERIC::IBinaryBase& stream) = 0;
  virtual ~ISerializableData() = default;
};

inline ZFL::GENERIC::IBinaryBase& operator>>(ZFL::GENERIC::IBinaryBase& stream, ISerializableData& data)
{
  return data.Deserialize(stream);
}

inline ZFL::GENERIC::OBinaryBase& operator<<(ZFL::GENERIC::OBinaryBase& stream, const ISerializableData& data)
{
  return data.Serialize(stream);
}

}  // namespace ZDAL::AIDA
