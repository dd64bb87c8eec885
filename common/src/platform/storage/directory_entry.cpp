/*
 * Decodes one fixed-size directory entry from raw bytes. Links and type are taken as found;
 * Directory checks them when it follows a link.
 */
#include "platform/storage/directory_entry.h"

#include <algorithm>

#include "platform/storage/le_bytes.h"

namespace storage {
namespace {

constexpr size_t kMaxNameUnits = 31;

std::wstring parseName(const uint8_t* bytes) {
  const uint16_t lengthInBytes = loadLe16(bytes + 64);
  const size_t unitsWithTerminator = lengthInBytes / 2;
  // A length of 10 bytes means 5 units with the terminator, so 4 are read. Lengths 0 and 1 give no
  // units instead of wrapping below zero, and the cap keeps reads inside the 64-byte name field.
  const size_t units = std::min(unitsWithTerminator > 0 ? unitsWithTerminator - 1 : 0, kMaxNameUnits);
  std::wstring name;
  for (size_t i = 0; i < units; ++i) {
    const uint16_t unit = loadLe16(bytes + 2 * i);
    if (unit == 0) {
      break;
    }
    name.push_back(static_cast<wchar_t>(unit));
  }
  return name;
}

}  // namespace

DirectoryEntry DirectoryEntry::parse(const uint8_t* bytes, uint16_t majorVersion) {
  DirectoryEntry entry;
  entry.name = parseName(bytes);
  entry.rawType = bytes[66];
  entry.leftSibling = loadLe32(bytes + 68);
  entry.rightSibling = loadLe32(bytes + 72);
  entry.child = loadLe32(bytes + 76);
  entry.startSector = loadLe32(bytes + 116);
  entry.size = majorVersion == 3 ? loadLe32(bytes + 120) : loadLe64(bytes + 120);
  return entry;
}

}  // namespace storage
