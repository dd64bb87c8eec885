#pragma once

#include <cstdint>
#include <string>

#include "zfl/date_time.h"
#include "zfl/i_binary_base.h"
#include "zfl/version_number.h"

namespace ZDAL::AIDA::YEP {

// The analysis entry of a YEP analysis (block type 262). Fields that the stored version does
// not carry keep the values of a new record; a record stored before 2.1 has kind 10.
class CAnalysisDataEntry {
public:
  static constexpr int kWordCount = 24;
  static constexpr int32_t kKindBefore21 = 10;

  CAnalysisDataEntry();

  // Magic "CAnalysisDataEntry", the version as stored, then the fields of that version.
  void Read(ZFL::GENERIC::IBinaryBase& stream);

  // Words are numbered 1 to 24.
  int32_t Word(int number) const { return m_words[number - 1]; }
  int32_t Kind() const { return m_kind; }
  const ZFL::GENERIC::DateTime& Date() const { return m_date; }
  const ZFL::GENERIC::CVersionNumber& Version() const { return m_version; }
  const std::string& Text(int number) const { return m_texts[number - 1]; }
  bool Flag(int number) const { return m_flags[number - 1]; }

private:
  void ReadDate(ZFL::GENERIC::IBinaryBase& stream, const ZFL::GENERIC::CVersionNumber& version);
  void ReadWords(ZFL::GENERIC::IBinaryBase& stream, int first, int last);

  ZFL::GENERIC::CVersionNumber m_version;
  int32_t m_words[kWordCount];
  std::string m_texts[3];
  bool m_flags[5] = {false, false, false, false, false};
  ZFL::GENERIC::DateTime m_date;
  int32_t m_kind = 0;
};

}  // namespace ZDAL::AIDA::YEP
