#pragma once

#include <cstdint>
#include <string>

#include "yep/value_items.h"
#include "zfl/i_binary_base.h"

namespace ZDAL::AIDA::YEP {

// The instrument-information record that an analysis value record may hold in its kind-18
// item: magic 0xAB03D4E9 "InstrumentInformationMN", version 1, two numbers and three texts,
// the last the instrument name.
struct InstrumentInformation {
  int32_t firstNumber = 0;
  int32_t secondNumber = 0;
  std::string firstText;
  std::string secondText;
  std::string instrumentName;

  // A version other than 1 is CInstrumentInformationException 1 "unable to interpret
  // instrument information data". The fields are read with 32-bit counts; the stream's flags
  // are restored afterwards, also on failure.
  void Read(ZFL::GENERIC::IBinaryBase& stream);
};

// Decodes the kind-18 item of the record into `out`: false when there is none. The item's
// byte count is checked against the record (a short read when it overruns).
bool ReadInstrumentInformation(const ValueRecordView& record, InstrumentInformation& out);

}  // namespace ZDAL::AIDA::YEP
