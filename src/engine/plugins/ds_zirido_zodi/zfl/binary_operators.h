#pragma once

// Typed values, counts, strings, byte buffers, arrays and pairs on the ZFL streams. All
// values are stored little-endian; reads go through Read, so running out of data throws
// CZflSuppException 21. A count read from a stream never sizes anything before its bytes
// (or elements) have been read.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zfl/binary.h"
#include "zfl/i_binary_base.h"
#include "zfl/magic_number.h"
#include "zfl/o_binary_base.h"

namespace ZDAL::ZFL::GENERIC {

template <typename T>
using IfArithmetic = std::enable_if_t<std::is_arithmetic_v<T>, int>;

// The byte-order hook of integer reads: the identity on this little-endian platform.
template <typename T>
T* SwapByteOrder(T* value)
{
  return value;
}

template <typename T, IfArithmetic<T> = 0>
OBinaryBase& operator<<(OBinaryBase& stream, T value)
{
  if constexpr (std::is_same_v<T, bool>) {
    const uint8_t byte = value ? 1 : 0;
    stream.Write(&byte, 1);
  } else {
    stream.Write(&value, sizeof value);
  }
  return stream;
}

template <typename T, IfArithmetic<T> = 0>
IBinaryBase& operator>>(IBinaryBase& stream, T& value)
{
  if constexpr (std::is_same_v<T, bool>) {
    uint8_t byte = 0;
    stream.Read(&byte, 1);
    value = byte != 0;
  } else {
    stream.Read(&value, sizeof value);
    if constexpr (std::is_integral_v<T>) SwapByteOrder(&value);
  }
  return stream;
}

// Unsigned counts: 4 bytes, or 8 with a zero upper half under flag 2 (a non-zero upper half
// reads as boost::numeric::bad_numeric_cast).
void WriteCount(OBinaryBase& stream, uint64_t count);
uint32_t ReadCount(IBinaryBase& stream);
// Signed counts: as unsigned ones, but negative is bad_numeric_cast; under flag 2 the 8 bytes
// must hold a sign-extended 32-bit value.
void WriteSignedCount(OBinaryBase& stream, int64_t count);
int32_t ReadSignedCount(IBinaryBase& stream);

// `count` bytes into `out`. On a stream of known size, more than are left is code 21 at once;
// elsewhere the bytes are read in pieces, so `out` only grows by what is really there.
void ReadBytes(IBinaryBase& stream, uint32_t count, std::vector<uint8_t>& out);
// Code 21 when a stream of known size has fewer than `count` bytes left.
void CheckBytesLeft(IBinaryBase& stream, uint64_t count);

// The CString form: "CString-ASCII" magic, signed count (length + 1), characters, zero byte.
void WriteCString(OBinaryBase& stream, const std::string& text);
// Reads the CString form; the text ends at its first zero byte.
void ReadCString(IBinaryBase& stream, std::string& text);

// Writes the CString form.
OBinaryBase& operator<<(OBinaryBase& stream, const std::string& text);
// Reads the "CString-ASCII" form or the "std_string_ascii" form (4-byte count, characters;
// refused with code 22 under flag 2); any other magic is code 25.
IBinaryBase& operator>>(IBinaryBase& stream, std::string& text);

// A count and the bytes.
OBinaryBase& operator<<(OBinaryBase& stream, const CBinary& buffer);
// Replaces the target's bytes by those read; its position goes to their end.
IBinaryBase& operator>>(IBinaryBase& stream, CBinary& buffer);

template <typename A, typename B>
OBinaryBase& operator<<(OBinaryBase& stream, const std::pair<A, B>& pair)
{
  if (stream.HasFlag(kBinaryTupleMarkers)) stream << MagicTuple();
  return stream << pair.first << pair.second;
}

template <typename A, typename B>
IBinaryBase& operator>>(IBinaryBase& stream, std::pair<A, B>& pair)
{
  if (stream.HasFlag(kBinaryTupleMarkers)) ReadMagic(stream, MagicTuple());
  return stream >> pair.first >> pair.second;
}

// The "CArray" magic, an unsigned count and the elements.
template <typename T>
OBinaryBase& operator<<(OBinaryBase& stream, const std::vector<T>& items)
{
  stream << MagicCArray();
  WriteCount(stream, items.size());
  for (const T& item : items) stream << item;
  return stream;
}

// Elements are appended one by one as they are read, so a count beyond the data ends in
// code 21, never in a large allocation.
template <typename T>
IBinaryBase& operator>>(IBinaryBase& stream, std::vector<T>& items)
{
  ReadMagic(stream, MagicCArray());
  const uint32_t count = ReadCount(stream);
  CheckBytesLeft(stream, count);  // every element takes at least one byte
  std::vector<T> read;
  for (uint32_t i = 0; i < count; ++i) {
    T item{};
    stream >> item;
    read.push_back(std::move(item));
  }
  items = std::move(read);
  return stream;
}

}  // namespace ZDAL::ZFL::GENERIC
