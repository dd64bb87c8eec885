/*
 * Recognises and decodes the fixed header of a compound file. hasMagic is a separate test that
 * parse does not repeat, so a caller has to run it first. parse rejects unsupported values as it
 * goes, but copies sector numbers and counts without checking them.
 */
#include "platform/storage/file_header.h"

#include <cstring>
#include <string>

#include "platform/storage/le_bytes.h"
#include "platform/storage/storage_error.h"

namespace storage {
namespace {

constexpr uint8_t kMagic[FileHeader::kMagicSize] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint16_t kByteOrderMark = 0xFFFE;
constexpr uint32_t kMiniSectorShift = 6;
constexpr uint32_t kMiniStreamCutoff = 4096;

[[noreturn]] void invalidHeader(const std::string& why) {
  throw StorageError(STG_E_INVALIDHEADER, "compound file: invalid header: " + why);
}

// Gives the only sector shift accepted for a version: 9 means 512-byte sectors, 12 means 4096-byte
// ones.
uint32_t sectorShiftOfVersion(uint16_t majorVersion) {
  if (majorVersion == 3) {
    return 9;
  }
  if (majorVersion == 4) {
    return 12;
  }
  invalidHeader("unsupported major version " + std::to_string(majorVersion));
}

}  // namespace

bool FileHeader::hasMagic(const uint8_t* bytes, size_t count) {
  // The count test comes first so that memcmp does not read past a shorter buffer.
  return count >= kMagicSize && std::memcmp(bytes, kMagic, kMagicSize) == 0;
}

FileHeader FileHeader::parse(const uint8_t* bytes) {
  if (loadLe16(bytes + 28) != kByteOrderMark) {
    invalidHeader("byte order is not little-endian");
  }
  FileHeader header;
  header.majorVersion = loadLe16(bytes + 26);
  const uint32_t expectedShift = sectorShiftOfVersion(header.majorVersion);
  header.sectorShift = loadLe16(bytes + 30);
  // After this check the shift is 9 or 12, so the shift in sectorSize() stays within 32 bits.
  if (header.sectorShift != expectedShift) {
    invalidHeader("sector shift " + std::to_string(header.sectorShift) + " does not match version " +
                  std::to_string(header.majorVersion));
  }
  header.miniSectorShift = loadLe16(bytes + 32);
  if (header.miniSectorShift != kMiniSectorShift) {
    invalidHeader("mini-sector shift " + std::to_string(header.miniSectorShift));
  }
  header.fatSectorCount = loadLe32(bytes + 44);
  header.firstDirectorySector = loadLe32(bytes + 48);
  header.miniStreamCutoff = loadLe32(bytes + 56);
  if (header.miniStreamCutoff != kMiniStreamCutoff) {
    invalidHeader("mini-stream cutoff " + std::to_string(header.miniStreamCutoff));
  }
  header.firstMiniFatSector = loadLe32(bytes + 60);
  header.miniFatSectorCount = loadLe32(bytes + 64);
  header.firstDifatSector = loadLe32(bytes + 68);
  header.difatSectorCount = loadLe32(bytes + 72);
  for (size_t i = 0; i < kDifatEntries; ++i) {
    // The last of the 109 entries sits at 76 + 4 * 108 = 508 and ends with the header at 512.
    header.difat[i] = loadLe32(bytes + 76 + 4 * i);
  }
  return header;
}

}  // namespace storage
