#pragma once

// The bytes of a Yellop container: a file header, a chain of sessions of checksummed data
// blocks each closed by a directory block and a session checksum, and a container checksum
// over the session checksums as the last 16 bytes of the file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Yellop {

constexpr uint32_t kFileHeaderSize = 18;
constexpr uint32_t kSessionHeaderSize = 28;
constexpr uint32_t kBlockHeaderSize = 48;
constexpr uint32_t kChecksumSize = 16;
constexpr uint32_t kEmptyContainerSize = kFileHeaderSize + kChecksumSize;

constexpr uint32_t kSessionMagic = 0xEE000BFA;
constexpr uint32_t kPlainBlockMagic = 0xDADA0BFA;
constexpr uint32_t kCompressedBlockMagic = 0xDBDB0BFA;
constexpr uint32_t kHiddenAttribute = 0x08000000;

constexpr uint32_t kTypeContents = 1;
constexpr uint32_t kTypeNone = 0xFFFFFFFF;
constexpr uint32_t kTypeLineSpecQuick = 0x20;
constexpr uint32_t kTypeScanSpecQuick = 0x21;
constexpr uint32_t kTypeSummary = 316;
constexpr uint32_t kTypeSummaryCollection = 317;
// A directory indexes types 0 to 317.
constexpr uint32_t kTypeCount = 318;
constexpr uint32_t kKeyCount = 5;

// Codes of the storage layer's errors.
constexpr uint32_t kErrorBadQueryType = 0xC4000002;
constexpr uint32_t kErrorFileChanged = 0xC4000032;
constexpr uint32_t kErrorNotFound = 0xC4000038;
constexpr uint32_t kErrorNotUnique = 0xC4000039;
constexpr uint32_t kErrorSession = 0xC400003A;
constexpr uint32_t kErrorBlockHeader = 0xC400003C;
constexpr uint32_t kErrorPayload = 0xC400003D;
constexpr uint32_t kErrorFileHeader = 0xC4000040;
constexpr uint32_t kErrorBuild = 0xC400005F;
constexpr uint32_t kErrorIsDirectory = 0xC4000060;
constexpr uint32_t kErrorMissing = 0xC4000063;
constexpr uint32_t kErrorSplitTooShort = 0xC4000064;

// Bytes as messages print them, each through `format` (" %02x" or " %08x").
std::string BytesText(const uint8_t* bytes, size_t count, const char* format = " %02x");

// The text by which messages name a block type.
std::string BlockTypeName(uint32_t type);

inline uint32_t LoadU32(const uint8_t* bytes)
{
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// The 48-byte header of a data block, as stored.
struct BlockHeader {
  uint32_t magic = 0;
  uint32_t payloadLength = 0;
  uint32_t paddingLength = 0;
  uint32_t type = 0;
  uint32_t id = 0;
  uint32_t attributes = 0;
  uint32_t presence = 0;
  uint32_t keys[kKeyCount] = {};

  static BlockHeader Parse(const uint8_t* bytes);
  bool HasBlockMagic() const { return magic == kPlainBlockMagic || magic == kCompressedBlockMagic; }
};

}  // namespace Yellop
