#pragma once

// The bytes of a Yellop container: a file header, a chain of sessions of checksummed data
// blocks each closed by a directory block and a session checksum, and a container checksum
// over the session checksums as the last 16 bytes of the file.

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
