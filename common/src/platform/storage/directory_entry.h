#pragma once
// One 128-byte entry of the directory: an element's name, kind, links of the red-black tree of
// its storage's children, and the location and size of a stream's data.
//
// Layout: name (UTF-16, up to 32 code units with the terminating zero) at 0; name length in
// bytes, terminator included, at 64; object type at 66; colour at 67; left and right sibling
// and child at 68, 72 and 76; class id at 80; state bits at 96; creation and modification
// times at 100 and 108; starting sector at 116; stream size (64-bit) at 120.

#include <cstddef>
#include <cstdint>
#include <string>

namespace storage {

constexpr uint32_t kNoStream = 0xFFFFFFFF;

enum class EntryType : uint8_t { Unused = 0, Storage = 1, Stream = 2, Root = 5 };

struct DirectoryEntry {
  static constexpr size_t kSize = 128;

  // Parses an entry. In files of major version 3 only the low 32 bits of the size count (the
  // high half may hold anything), so `majorVersion` 3 drops them. The name ends at its length
  // field or at its first zero code unit, whichever comes first, and never exceeds 31 units.
  static DirectoryEntry parse(const uint8_t* bytes, uint16_t majorVersion);

  std::wstring name;
  uint8_t rawType = 0;
  uint32_t leftSibling = kNoStream;
  uint32_t rightSibling = kNoStream;
  uint32_t child = kNoStream;
  uint32_t startSector = 0;
  uint64_t size = 0;

  bool isStorage() const { return rawType == static_cast<uint8_t>(EntryType::Storage); }
  bool isStream() const { return rawType == static_cast<uint8_t>(EntryType::Stream); }
  bool isRoot() const { return rawType == static_cast<uint8_t>(EntryType::Root); }
};

}  // namespace storage
