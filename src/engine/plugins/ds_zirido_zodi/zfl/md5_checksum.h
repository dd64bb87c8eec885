#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "zfl/binary.h"

namespace ZDAL::ZFL::GENERIC {

// MD5 digests (RFC 1321) of bytes fed in pieces.
class CMd5Checksum {
public:
  CMd5Checksum();
  ~CMd5Checksum();
  CMd5Checksum(const CMd5Checksum&) = delete;
  CMd5Checksum& operator=(const CMd5Checksum&) = delete;

  void Reset();
  void Update(const void* bytes, size_t count);
  void Update(const CBinary& buffer);
  // Finishes the digest and returns its 16 bytes; call Reset before feeding again.
  CBinary GetDigest();
  // Whether the digest equals `expected` (same length, same bytes).
  bool Verify(const CBinary& expected);

private:
  struct Context;
  std::unique_ptr<Context> m_context;
};

}  // namespace ZDAL::ZFL::GENERIC
