/*
 * Provides the checked reading steps from which block readers are built. A reader walks a region
 * with ScanBlocks, takes positions out of the resulting map, seeks to one and loads the fixed part
 * with ReadBlock, then fetches strings and arrays at offsets from the block's start. Short reads
 * and bad bounds all end in FailIncomplete, so callers see one kind of failure. The functions
 * share no state except the source's position, which most reads move.
 */
#include "baflib/baf_util.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "aida/aida_content_exception.h"
#include "ntb/crc32.h"

namespace ZDAL::AIDA::BAF {

namespace {

constexpr const char* kSource = "BAFUtil";
constexpr uint64_t kHeaderSize = 8;

// Restores the position after reading, so that ReadBlock can read the same 8 bytes again as part
// of the fixed part.
CBafBlock PeekHeader(IBlockSource& source)
{
  CBafBlock header;
  header.start = source.Tell();
  header.fixed.resize(kHeaderSize);
  ReadExact(source, header.fixed.data(), kHeaderSize);
  source.Seek(header.start);
  return header;
}

}  // namespace

void FailIncomplete()
{
  throw CAIDAContentException(100, kSource, 606, "reading incomplete");
}

void ReadExact(IBlockSource& source, void* destination, uint64_t count)
{
  // Tested separately, because a returned count of 0 would equal the requested 0 and pass the next
  // check.
  if (count == 0 && source.RefusesEmptyRead()) FailIncomplete();
  if (source.Read(destination, count) != count) FailIncomplete();
}

void RequireInside(uint64_t offset, uint64_t length, uint64_t enclosing)
{
  // Subtracting instead of adding keeps huge values from wrapping round. With enclosing 100,
  // offset 90 and length 20, the room left is 10 and the call fails.
  if (offset > enclosing || length > enclosing - offset) FailIncomplete();
}

void CheckResourceType(const CBafBlock& block, uint16_t expectedType, uint64_t position, uint16_t expectedVersion)
{
  if (block.Type() == expectedType && block.Version() == kBafVersion) return;
  throw CAIDAContentException(8, kSource, 103,
                              "BAF: expected resource type: " + std::to_string(expectedType) +
                                  ", got: " + std::to_string(block.Type()) +
                                  " current offset: " + std::to_string(position) +
                                  "; expected version: " + std::to_string(expectedVersion) +
                                  ", got: " + std::to_string(block.Version()));
}

void ReadBlock(IBlockSource& source, CBafBlock& block, uint16_t type)
{
  const uint32_t fixedSize = FixedPartSize(type);
  block.start = source.Tell();
  block.fixed.assign(fixedSize, 0);
  ReadExact(source, block.fixed.data(), fixedSize);
  // The source already stands behind the fixed part, so the offset in a mismatch message is that
  // position and not the block's start.
  if (type != 0x0005) CheckResourceType(block, type, source.Tell());
  if (block.Size() < fixedSize) FailIncomplete();
}

bool TryReadBlock(IBlockSource& source, CBafBlock& block, uint16_t type)
{
  // Needs 8 readable bytes: at the end of the source the peek throws instead of giving false.
  const CBafBlock header = PeekHeader(source);
  if (header.Type() != type) return false;
  ReadBlock(source, block, type);
  return true;
}

BlockMap ScanBlocks(IBlockSource& source, uint64_t regionStart, uint64_t regionEnd, const KeptBlocks& kept)
{
  const auto listed = [](const std::vector<uint16_t>& types, uint16_t type) {
    return std::find(types.begin(), types.end(), type) != types.end();
  };
  BlockMap blocks;
  uint64_t position = regionStart;
  while (position < regionEnd) {
    source.Seek(position);
    const CBafBlock header = PeekHeader(source);
    const uint16_t type = header.Type();
    // The count test keeps the first position of a `first` type; a type in both lists is kept
    // every time.
    if (listed(kept.every, type) || (listed(kept.first, type) && blocks.count(type) == 0))
      blocks.emplace(type, position);
    // Read as signed, so stored sizes from 0x80000000 up turn negative and end the walk. A size of
    // 0 would otherwise repeat the same position forever.
    const auto size = static_cast<int32_t>(header.Size());
    if (size <= 0) break;
    position += static_cast<uint64_t>(size);
  }
  return blocks;
}

std::optional<uint64_t> FindBlock(BlockMap& blocks, uint16_t type)
{
  const auto found = blocks.find(type);
  if (found == blocks.end()) return std::nullopt;
  const uint64_t position = found->second;
  // Erases this one entry only. Equal keys keep their insertion order, so repeated calls give the
  // blocks of a type in file order.
  blocks.erase(found);
  return position;
}

std::vector<uint64_t> TakeAll(BlockMap& blocks, uint16_t type)
{
  std::vector<uint64_t> positions;
  const auto range = blocks.equal_range(type);
  for (auto it = range.first; it != range.second; ++it) positions.push_back(it->second);
  blocks.erase(range.first, range.second);
  return positions;
}

std::string WithoutTrailingNuls(std::string text)
{
  const size_t last = text.find_last_not_of('\0');
  // NULs inside the text stay. For "ab" and two NULs, last is 1 and erasing starts at 2; a text of
  // NULs alone becomes empty.
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}

std::string ReadString(IBlockSource& source, uint64_t start, uint64_t enclosing, uint64_t offset, uint64_t length)
{
  if (offset == 0 || length == 0) return {};
  RequireInside(offset, length, enclosing);
  // The enclosing size may itself come from the file, so the source's real length also bounds the
  // allocation below.
  RequireInside(start + offset, length, source.Length());
  source.Seek(start + offset);
  std::string text(length, '\0');
  ReadExact(source, text.data(), length);
  return WithoutTrailingNuls(std::move(text));
}

std::vector<uint32_t> ImpliedLengths(const std::vector<uint32_t>& offsets, uint32_t total)
{
  std::vector<uint32_t> lengths(offsets.size(), 0);
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] == 0) continue;
    // Offsets {40, 0, 52} with total 60 give lengths {12, 0, 8}: the zero is skipped when looking
    // for the end of the first string. For {52, 40} the first length is 0, because its end lies
    // before its start.
    uint32_t end = total;
    for (size_t j = i + 1; j < offsets.size(); ++j) {
      if (offsets[j] == 0) continue;
      end = offsets[j];
      break;
    }
    lengths[i] = offsets[i] < end ? end - offsets[i] : 0;
  }
  return lengths;
}

std::vector<std::string> ReadImpliedStrings(IBlockSource& source, uint64_t start, uint32_t total,
                                            const std::vector<uint32_t>& offsets)
{
  const std::vector<uint32_t> lengths = ImpliedLengths(offsets, total);
  std::vector<std::string> strings;
  for (size_t i = 0; i < offsets.size(); ++i) strings.push_back(ReadString(source, start, total, offsets[i], lengths[i]));
  return strings;
}

std::vector<std::string> SplitNulStrings(const std::string& bytes, uint32_t count)
{
  std::vector<std::string> strings;
  size_t begin = 0;
  for (size_t end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', begin)) {
    strings.push_back(bytes.substr(begin, end - begin));
    begin = end + 1;
  }
  // Bytes behind the last NUL are not counted as a string. "a", NUL, NUL, "b", NUL gives "a", ""
  // and "b", which is kept only for a count of 3.
  if (strings.size() != count) strings.clear();
  return strings;
}

int32_t TruncatedLow32(double value)
{
  if (std::isnan(value)) return 0;
  int64_t whole;
  // The bounds are 2^63 and -2^63. Converting a double outside the int64_t range is undefined in
  // C++, so such values are saturated before the cast.
  if (value >= 9223372036854775808.0) {
    whole = std::numeric_limits<int64_t>::max();
  } else if (value < -9223372036854775808.0) {
    whole = std::numeric_limits<int64_t>::min();
  } else {
    whole = static_cast<int64_t>(value);
  }
  // 3000000000.0 gives -1294967296. A value saturated at the top gives -1, one saturated at the
  // bottom gives 0.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

uint32_t Crc32Mpeg2(const void* bytes, size_t count)
{
  return NTB::CCrc32().Compute(bytes, count);
}

}  // namespace ZDAL::AIDA::BAF
