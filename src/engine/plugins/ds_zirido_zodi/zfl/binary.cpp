/*
 * Builds CBinary on OHeapBinary: the byte constructor goes through Assign, while copies and moves
 * are left to the base.
 */
#include "zfl/binary.h"

namespace ZDAL::ZFL::GENERIC {

CBinary::CBinary(const void* bytes, size_t count)
{
  const auto* first = static_cast<const uint8_t*>(bytes);
  Assign(std::vector<uint8_t>(first, first + count));
}

// BinaryBase is a virtual base, so a CBinary builds it here itself and OHeapBinary's copy does
// not.
CBinary::CBinary(const CBinary& other) : BinaryBase(), OHeapBinary(other) {}

CBinary& CBinary::operator=(const CBinary& other)
{
  OHeapBinary::operator=(other);
  return *this;
}

CBinary::CBinary(CBinary&& other) noexcept : BinaryBase(), OHeapBinary(std::move(other)) {}

CBinary& CBinary::operator=(CBinary&& other) noexcept
{
  OHeapBinary::operator=(std::move(other));
  return *this;
}

void CBinary::Assign(std::vector<uint8_t>&& bytes)
{
  // Taken before the move, after which `bytes` no longer tells its size.
  const uint64_t end = bytes.size();
  TakeBytes(std::move(bytes), end);
}

}  // namespace ZDAL::ZFL::GENERIC
