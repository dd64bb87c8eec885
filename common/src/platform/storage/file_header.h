#pragma once
// The 512-byte header at the start of every compound file.
//
// Layout (all little-endian): magic D0 CF 11 E0 A1 B1 1A E1 at 0; class id at 8; minor and
// major version at 24 and 26; byte-order mark FFFE at 28; sector shift at 30; mini-sector shift
// at 32; directory sector count at 40 (version 4 only); FAT sector count at 44; first directory
// sector at 48; transaction signature at 52; mini-stream cutoff at 56; first mini-FAT sector and
// mini-FAT sector count at 60 and 64; first DIFAT sector and DIFAT sector count at 68 and 72; the
// first 109 FAT sector numbers (the header's DIFAT) from 76 to 511.

#include <array>
#include <cstddef>
#include <cstdint>

namespace storage {

class FileHeader {
 public:
  static constexpr size_t kSize = 512;
  static constexpr size_t kDifatEntries = 109;
  static constexpr size_t kMagicSize = 8;

  // True when the first bytes (as many as `count`, at most 8) are the compound-file magic and
  // there are at least 8 of them.
  static bool hasMagic(const uint8_t* bytes, size_t count);

  // Parses the header from kSize bytes that start with the magic. Throws
  // StorageError(STG_E_INVALIDHEADER) for a byte order other than FFFE, a major version other
  // than 3 (512-byte sectors) or 4 (4096-byte sectors), a sector shift that does not match the
  // version, a mini-sector shift other than 6 or a mini-stream cutoff other than 4096.
  static FileHeader parse(const uint8_t* bytes);

  uint16_t majorVersion = 0;
  uint32_t sectorShift = 0;
  uint32_t miniSectorShift = 0;
  uint32_t fatSectorCount = 0;
  uint32_t firstDirectorySector = 0;
  uint32_t miniStreamCutoff = 0;
  uint32_t firstMiniFatSector = 0;
  uint32_t miniFatSectorCount = 0;
  uint32_t firstDifatSector = 0;
  uint32_t difatSectorCount = 0;
  std::array<uint32_t, kDifatEntries> difat{};

  uint32_t sectorSize() const { return 1u << sectorShift; }
  uint32_t miniSectorSize() const { return 1u << miniSectorShift; }
};

}  // namespace storage
