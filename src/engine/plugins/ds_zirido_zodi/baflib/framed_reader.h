#pragma once

#include <functional>

#include "aidacontainer/crc_buffer_access.h"

namespace ZDAL::AIDA::BAF {

// Reads the framed, checksummed records of the container files: a 0x5001 frame start that
// gives the record's total length L, L - 24 payload bytes, and a 0x5002 frame end with the
// payload's CRC-32/MPEG-2. The three buffers belong to this object and keep their capacity
// between calls, so readers of two analyses share nothing.
class CFramedReader {
public:
  enum Result { kIncomplete = 0, kDamaged = 1, kRead = 2 };
  using PayloadReader = std::function<void(CONTAINER::CRCBufferAccess& payload)>;

  // 2 when the record was whole and `payloadReader` read it; 1 when its CRC differs; 0 when
  // it is incomplete, missing or its content does not read. For 0 and 1 the file is back at
  // the record's start, so that a record still being written is read again later.
  int Read(CONTAINER::IBlockSource& file, const PayloadReader& payloadReader);

private:
  int ReadFrom(CONTAINER::IBlockSource& file, const PayloadReader& payloadReader);

  CONTAINER::CRCBufferAccess m_start{12};
  CONTAINER::CRCBufferAccess m_payload{100};
  CONTAINER::CRCBufferAccess m_end{12};
};

}  // namespace ZDAL::AIDA::BAF
