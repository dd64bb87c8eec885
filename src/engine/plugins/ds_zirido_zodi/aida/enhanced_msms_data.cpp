/*
 * Stores and restores enhanced MS/MS data, reading two stored forms but writing only the current
 * one. The leading tag selects the form, and recording the input lets the older form be read again
 * from its start.
 */
#include "aida/enhanced_msms_data.h"

#include <tuple>

#include "aida/serialization_flags.h"
#include "zfl/binary_flags_saver.h"
#include "zfl/binary_operators.h"
#include "zfl/i_history_binary.h"
#include "zfl/version_number.h"

namespace ZDAL::AIDA {

using namespace ZFL::GENERIC;

namespace {

const CMagicNumber& dataMagic()
{
  static const CMagicNumber magic("EnhancedMSMS");
  return magic;
}

}  // namespace

GUID EnhancedMSMSData::GetTypeGuid() const
{
  return TypeGuidFromText(kTypeGuidText);
}

OBinaryBase& EnhancedMSMSData::Serialize(OBinaryBase& stream) const
{
  const CBinaryFlagsSaver saver(stream);
  MarkAidaSerialization(stream);
  stream << dataMagic() << CVersionNumber(1, 1);
  // Deserialize reads the fields in this same order, so the two must change together.
  stream << m_value1 << m_value2 << m_value3 << m_value4 << m_value5;
  return stream << m_nodes << m_pairs;
}

IBinaryBase& EnhancedMSMSData::Deserialize(IBinaryBase& stream)
{
  const CBinaryFlagsSaver saver(stream);
  IHistoryBinary history(stream, true);
  if (ReadEither(history, dataMagic(), MagicCArray())) {
    // The form is settled, so no later bytes need to be kept for a second reading.
    history.SetRecording(false);
    MarkAidaSerialization(history);
    ReadExpected(history, CVersionNumber(1, 1));
    history >> m_value1 >> m_value2 >> m_value3 >> m_value4 >> m_value5;
    history >> m_nodes >> m_pairs;
    return stream;
  }
  // The older form: only the node list, whose "CArray" tag has just been read.
  history.SetPosition(0);
  history.SetRecording(false);
  // The header integers and pairs keep their previous contents here, which are -1 and empty in a
  // new object.
  history >> m_nodes;
  return stream;
}

bool EnhancedMSMSData::operator==(const EnhancedMSMSData& other) const
{
  // Floats in the pairs compare exactly, so a NaN makes even identical data unequal.
  return std::tie(m_value1, m_value2, m_value3, m_value4, m_value5, m_nodes, m_pairs) ==
         std::tie(other.m_value1, other.m_value2, other.m_value3, other.m_value4, other.m_value5, other.m_nodes,
                  other.m_pairs);
}

}  // namespace ZDAL::AIDA
