/*
 * Implements a self-serialising list of id and double pairs. Both stream directions mark the
 * stream first and then handle tag, version and pairs in the same order; FindValue searches the
 * list in memory.
 */
#include "aida/parameter_value_collection_ex.h"

#include "aida/serialization_flags.h"
#include "zfl/binary_flags_saver.h"
#include "zfl/binary_operators.h"
#include "zfl/version_number.h"

namespace ZDAL::AIDA {

using namespace ZFL::GENERIC;

namespace {

const CMagicNumber& collectionMagic()
{
  static const CMagicNumber magic("ParameterValueCollectionExReal64");
  return magic;
}

}  // namespace

const std::string& GetParameterValueCollectionExGuid()
{
  static const std::string text = "F5CA6623-AB07-4F35-9C53-0461C9140534";
  return text;
}

bool ParameterValueCollectionEx<double>::FindValue(int id, double& out) const
{
  // A linear scan in stored order: with pairs (7, 1.5) and (7, 2.5), id 7 gives 1.5. When no pair
  // matches, out stays untouched.
  for (const auto& [key, value] : *this) {
    if (key != id) continue;
    out = value;
    return true;
  }
  return false;
}

GUID ParameterValueCollectionEx<double>::GetTypeGuid() const
{
  return TypeGuidFromText(GetParameterValueCollectionExGuid());
}

OBinaryBase& ParameterValueCollectionEx<double>::Serialize(OBinaryBase& stream) const
{
  const CBinaryFlagsSaver saver(stream);
  MarkAidaSerialization(stream);
  stream << collectionMagic() << CVersionNumber(1, 0);
  // The cast picks the stream operator for the plain vector; *this is also an ISerializableData,
  // whose operator would call Serialize again.
  return stream << static_cast<const std::vector<std::pair<int, double>>&>(*this);
}

IBinaryBase& ParameterValueCollectionEx<double>::Deserialize(IBinaryBase& stream)
{
  const CBinaryFlagsSaver saver(stream);
  MarkAidaSerialization(stream);
  ReadMagic(stream, collectionMagic());
  CVersionNumber version;
  stream >> version;
  // The pairs of such a record stay unread in the stream.
  if (version.AsLong() < CVersionNumber(1, 0).AsLong()) return stream;
  return stream >> static_cast<std::vector<std::pair<int, double>>&>(*this);
}

}  // namespace ZDAL::AIDA
