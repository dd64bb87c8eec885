/*
 * Fetches the raw count through an unsigned local and converts it to int only when the reader
 * delivered it.
 */
#include "zodi/caida_spectrum_raw_data.h"

namespace ZODI {

void CAIDASpectrumRawData::GetRawCount(int& out)
{
  Guarded([&] {
    unsigned count = 0;
    const int status = m_data->GetRawCount(count);
    out = status == ZDAL::AIDA::READ::kReadDelivered ? static_cast<int>(count) : 0;
  });
}

}  // namespace ZODI
