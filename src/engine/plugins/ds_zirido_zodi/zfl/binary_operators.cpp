/*
 * Writes and reads counts, strings and byte buffers on the ZFL streams. The stream's
 * kBinaryStorage64 flag picks the width of a count, so writer and reader must agree on it. Readers
 * of variable-length data take the count first and pass it to ReadBytes, which asks CheckBytesLeft
 * before any memory grows. A target is replaced only once its bytes have arrived: a read that
 * throws leaves the caller's string or buffer as it was, though the stream may have moved on.
 */
#include "zfl/binary_operators.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <boost/numeric/conversion/cast.hpp>

#include "zfl/i_ran_access_binary.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::ZFL::GENERIC {

namespace {

constexpr uint32_t kPiece = 1u << 16;

}  // namespace

void WriteCount(OBinaryBase& stream, uint64_t count)
{
  if (stream.HasFlag(kBinaryStorage64)) {
    stream << count;
    return;
  }
  // A count above 4294967295 does not fit the 4-byte form and throws here instead of being cut
  // short.
  stream << boost::numeric_cast<uint32_t>(count);
}

uint32_t ReadCount(IBinaryBase& stream)
{
  if (stream.HasFlag(kBinaryStorage64)) {
    uint64_t count = 0;
    stream >> count;
    return boost::numeric_cast<uint32_t>(count);
  }
  uint32_t count = 0;
  stream >> count;
  return count;
}

void WriteSignedCount(OBinaryBase& stream, int64_t count)
{
  if (count < 0) throw boost::numeric::negative_overflow();
  if (stream.HasFlag(kBinaryStorage64)) {
    // The inner cast refuses counts above 2147483647, so the 8 bytes hold nothing that
    // ReadSignedCount would reject as too large.
    stream << boost::numeric_cast<int64_t>(boost::numeric_cast<int32_t>(count));
    return;
  }
  stream << boost::numeric_cast<int32_t>(count);
}

int32_t ReadSignedCount(IBinaryBase& stream)
{
  int32_t count = 0;
  if (stream.HasFlag(kBinaryStorage64)) {
    int64_t wide = 0;
    stream >> wide;
    count = boost::numeric_cast<int32_t>(wide);
  } else {
    stream >> count;
  }
  if (count < 0) throw boost::numeric::negative_overflow();
  return count;
}

void CheckBytesLeft(IBinaryBase& stream, uint64_t count)
{
  // A stream without IRanAccessBinary has no known size: it passes here, and a shortage shows only
  // when its Read runs out.
  const auto* sized = dynamic_cast<const IRanAccessBinary*>(&stream);
  if (sized == nullptr) return;
  const uint64_t left = sized->GetSize() - sized->GetPosition();
  if (count <= left) return;
  char text[128];
  std::snprintf(text, sizeof text, "Trying to read %llu bytes from buffer of size %llu at offset %llu",
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(sized->GetSize()),
                static_cast<unsigned long long>(sized->GetPosition()));
  throw CZflSuppException(21, text);
}

void ReadBytes(IBinaryBase& stream, uint32_t count, std::vector<uint8_t>& out)
{
  CheckBytesLeft(stream, count);
  std::vector<uint8_t> bytes;
  while (bytes.size() < count) {
    // A count of 70000 takes two steps, 65536 bytes and then 4464.
    const uint32_t piece = std::min<uint32_t>(kPiece, count - static_cast<uint32_t>(bytes.size()));
    const size_t start = bytes.size();
    bytes.resize(start + piece);
    stream.Read(bytes.data() + start, piece);
  }
  out = std::move(bytes);
}

void WriteCString(OBinaryBase& stream, const std::string& text)
{
  stream << MagicCString();
  // The count includes the zero byte: "abc" is stored as 4 and four bytes.
  WriteSignedCount(stream, static_cast<int64_t>(text.size()) + 1);
  stream.Write(text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

void ReadCString(IBinaryBase& stream, std::string& text)
{
  ReadMagic(stream, MagicCString());
  const int32_t count = ReadSignedCount(stream);
  std::vector<uint8_t> bytes;
  ReadBytes(stream, static_cast<uint32_t>(count), bytes);
  // When no zero byte is found, `end` is the end of the data and every byte becomes text; a count
  // of 0 gives an empty text.
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  text.assign(bytes.begin(), end);
}

OBinaryBase& operator<<(OBinaryBase& stream, const std::string& text)
{
  WriteCString(stream, text);
  return stream;
}

IBinaryBase& operator>>(IBinaryBase& stream, std::string& text)
{
  uint32_t magic = 0;
  stream >> magic;
  std::vector<uint8_t> bytes;
  if (magic == MagicCString().Value()) {
    const uint32_t count = ReadCount(stream);
    // A count of 0 has no terminating byte, and `end() - 1` below would step before the start of
    // an empty vector.
    if (count == 0) throw std::length_error("CString-ASCII text with count 0");
    ReadBytes(stream, count, bytes);
    text.assign(bytes.begin(), bytes.end() - 1);  // the terminating byte is dropped
    return stream;
  }
  if (magic == MagicStdString().Value()) {
    if (stream.HasFlag(kBinaryStorage64)) throw CZflSuppException(22);
    uint32_t count = 0;
    stream >> count;
    ReadBytes(stream, count, bytes);
    text.assign(bytes.begin(), bytes.end());
    return stream;
  }
  // The magic is already consumed, so the value read is handed to Check to report the mismatch.
  MagicCString().Check(magic);
  return stream;
}

OBinaryBase& operator<<(OBinaryBase& stream, const CBinary& buffer)
{
  WriteCount(stream, buffer.Bytes().size());
  if (!buffer.Bytes().empty()) stream.Write(buffer.Bytes().data(), static_cast<uint32_t>(buffer.Bytes().size()));
  return stream;
}

IBinaryBase& operator>>(IBinaryBase& stream, CBinary& buffer)
{
  const uint32_t count = ReadCount(stream);
  std::vector<uint8_t> bytes;
  ReadBytes(stream, count, bytes);
  buffer.Assign(std::move(bytes));
  return stream;
}

}  // namespace ZDAL::ZFL::GENERIC
