#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zfl/o_heap_binary.h"

namespace ZDAL::ZFL::GENERIC {

// The ZFL byte buffer: a block of bytes with a write position. A copy starts with flags 1;
// assignment also copies the flags.
class CBinary : public OHeapBinary {
public:
  CBinary() = default;
  CBinary(const void* bytes, size_t count);
  CBinary(const CBinary& other);
  CBinary& operator=(const CBinary& other);
  // As the copies, taking the other's bytes (it is left empty).
  CBinary(CBinary&& other) noexcept;
  CBinary& operator=(CBinary&& other) noexcept;

  // Makes `out` the inflated content of this zlib stream. True when the stream ended
  // properly; on any failure, and for an empty buffer, `out` is a copy of this and the result
  // is false.
  bool Uncompress(CBinary& out) const;
  // As above, but a result longer than `limit` bytes counts as a stream that did not end.
  bool Uncompress(CBinary& out, uint64_t limit) const;
  enum class InflateResult { kInflated, kNotInflatable, kTooLarge };
  // Makes `out` the inflated content of this zlib stream when it ends properly within
  // `limit` bytes; otherwise `out` is left empty and the result says why. With
  // `checkTrailer` false the stream's own checksum of the inflated bytes is not computed, for
  // a caller that has checked the stored bytes by a stronger checksum of its own.
  InflateResult Inflate(CBinary& out, uint64_t limit, bool checkTrailer = true) const;
  // Makes `out` this buffer deflated as a zlib stream at `level`. True when deflate finished
  // properly; otherwise (and for an empty buffer) `out` is a copy of this, result false.
  bool Compress(CBinary& out, int level) const;

  // Replaces the bytes by `bytes` and puts the write position at their end.
  void Assign(std::vector<uint8_t>&& bytes);
  // Appends bytes at the end, leaving the position where it is.
  void Append(const uint8_t* source, size_t count) { AppendBytes(source, count); }
};

}  // namespace ZDAL::ZFL::GENERIC
