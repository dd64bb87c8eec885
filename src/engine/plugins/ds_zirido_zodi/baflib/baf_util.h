#pragma once

// The generic operations with which every BAF reader reads blocks from a file or a buffer.
// Failures are CAIDAContentException with source "BAFUtil": 100 "reading incomplete" for a
// short read and for any offset, count or length that leaves its enclosing block or the
// source (checked before anything is allocated or the position moves), and 8 for a block of
// another type or version.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "aidacontainer/i_block_source.h"
#include "baflib/baf_block.h"

namespace ZDAL::AIDA::BAF {

using CONTAINER::IBlockSource;
using BlockMap = std::multimap<uint16_t, uint64_t>;

// Reads exactly `count` bytes; a buffer source also refuses a read of 0 bytes.
void ReadExact(IBlockSource& source, void* destination, uint64_t count);
// Fails as a short read unless [offset, offset + length) lies inside [0, enclosing).
void RequireInside(uint64_t offset, uint64_t length, uint64_t enclosing);
[[noreturn]] void FailIncomplete();

void CheckResourceType(const CBafBlock& block, uint16_t expectedType, uint64_t position,
                       uint16_t expectedVersion = kBafVersion);
// Reads the fixed part of a block of `type` at the current position and checks its type
// (not for 0x0005) and that its size holds the fixed part. The position is then after the
// fixed part; the owning reader reads the arrays, strings and records at their offsets.
void ReadBlock(IBlockSource& source, CBafBlock& block, uint16_t type);
// ReadBlock when the next block has `type`; otherwise false with the position unchanged.
bool TryReadBlock(IBlockSource& source, CBafBlock& block, uint16_t type);

// The blocks a region walk keeps: the first block of each `first` type and every block of
// each `every` type; blocks of other types are walked over and forgotten, so a region of
// millions of blocks costs no memory for those its reader never reads.
struct KeptBlocks {
  std::vector<uint16_t> first;
  std::vector<uint16_t> every;
};
// Resource type -> absolute position of the kept blocks among those laid end to end in the
// region; a stored size of 0 or below ends the walk.
BlockMap ScanBlocks(IBlockSource& source, uint64_t regionStart, uint64_t regionEnd, const KeptBlocks& kept);
// The first block of a type, removed from the map.
std::optional<uint64_t> FindBlock(BlockMap& blocks, uint16_t type);
// All blocks of a type in file order, removed from the map.
std::vector<uint64_t> TakeAll(BlockMap& blocks, uint16_t type);
// The first table of `type` in the map, read into a new T (T::Read(source, type)); null
// when there is none.
template <typename T>
std::shared_ptr<T> ReadFirstTable(IBlockSource& source, BlockMap& blocks, uint16_t type)
{
  const auto position = FindBlock(blocks, type);
  if (!position) return nullptr;
  source.Seek(*position);
  auto table = std::make_shared<T>();
  table->Read(source, type);
  return table;
}

// The string of `length` bytes at start + offset inside an enclosing item of `enclosing`
// bytes, trailing NULs removed; "" without touching the source when offset or length is 0.
std::string ReadString(IBlockSource& source, uint64_t start, uint64_t enclosing, uint64_t offset, uint64_t length);
// The lengths implied by offsets stored in order: each runs to the next non-zero offset, or
// to `total` when all later offsets are 0; 0 for an absent or misordered string.
std::vector<uint32_t> ImpliedLengths(const std::vector<uint32_t>& offsets, uint32_t total);
// The strings of a record or block whose offsets imply their lengths.
std::vector<std::string> ReadImpliedStrings(IBlockSource& source, uint64_t start, uint32_t total,
                                            const std::vector<uint32_t>& offsets);
// `bytes` split at every NUL; empty unless exactly `count` NUL-ended strings are found.
std::vector<std::string> SplitNulStrings(const std::string& bytes, uint32_t count);
// Trailing NUL bytes removed.
std::string WithoutTrailingNuls(std::string text);

// `count` plain values of T at start + offset inside an enclosing item of `enclosing`
// bytes, read in one piece; none when offset or count is 0.
template <typename T>
std::vector<T> ReadArray(IBlockSource& source, uint64_t start, uint64_t enclosing, uint64_t offset, uint64_t count)
{
  std::vector<T> values;
  if (offset == 0 || count == 0) return values;
  if (count > enclosing / sizeof(T)) FailIncomplete();
  RequireInside(offset, count * sizeof(T), enclosing);
  RequireInside(start + offset, count * sizeof(T), source.Length());
  source.Seek(start + offset);
  values.resize(count);
  ReadExact(source, values.data(), count * sizeof(T));
  return values;
}

// The little-endian u16 at `bytes`.
inline uint16_t LoadU16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

// A real value truncated toward zero into 64 bits (NaN gives 0, values beyond the range
// saturate), of which the low 32 bits are kept.
int32_t TruncatedLow32(double value);

// CRC-32/MPEG-2 of a framed payload.
uint32_t Crc32Mpeg2(const void* bytes, size_t count);

}  // namespace ZDAL::AIDA::BAF
