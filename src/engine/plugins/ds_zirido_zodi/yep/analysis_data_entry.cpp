/*
 * Decodes an analysis entry whose layout grew with its version. Read resets the object, takes the
 * version from the record head and then reads the fields strictly in stored order, since one
 * skipped or extra read would shift everything after it.
 */
#include "yep/analysis_data_entry.h"

#include "ntds-core/datastorageservice/structs/record_streams.h"
#include "zfl/binary_operators.h"

namespace ZDAL::AIDA::YEP {

using namespace ZFL::GENERIC;

namespace {

bool atLeast(const CVersionNumber& version, uint16_t major, uint16_t minor)
{
  return version.AsLong() >= CVersionNumber(major, minor).AsLong();
}

}  // namespace

CAnalysisDataEntry::CAnalysisDataEntry()
{
  // Words that a version lacks, such as 17, 23 and 24 before 2.0, therefore read as -1.
  for (int32_t& word : m_words) word = -1;
}

void CAnalysisDataEntry::ReadWords(IBinaryBase& stream, int first, int last)
{
  for (int number = first; number <= last; ++number) stream >> m_words[number - 1];
}

void CAnalysisDataEntry::ReadDate(IBinaryBase& stream, const CVersionNumber& version)
{
  if (version == CVersionNumber(1, 0)) {
    ReadDateTimeRecord(stream, m_date);
    return;
  }
  ReadDateTimeTziRecord(stream, m_date);
}

void CAnalysisDataEntry::Read(IBinaryBase& stream)
{
  *this = CAnalysisDataEntry();
  m_version = ReadRecordHead(stream, "CAnalysisDataEntry");
  // Set before the early return, so even a record below 1.0 gets its kind.
  m_kind = atLeast(m_version, 2, 1) ? 0 : kKindBefore21;
  if (!atLeast(m_version, 1, 0)) return;
  const bool version2 = atLeast(m_version, 2, 0);
  ReadWords(stream, 1, 2);
  stream >> m_texts[0];
  ReadWords(stream, 3, 16);
  if (version2) ReadWords(stream, 17, 17);
  ReadDate(stream, m_version);
  stream >> m_texts[1] >> m_flags[0] >> m_texts[2];
  ReadWords(stream, 18, 18);
  for (int flag = 1; flag < 5; ++flag) stream >> m_flags[flag];
  ReadWords(stream, 19, 22);
  if (version2) ReadWords(stream, 23, 24);
  if (atLeast(m_version, 2, 1)) stream >> m_kind;
}

}  // namespace ZDAL::AIDA::YEP
