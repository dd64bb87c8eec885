/*
 * Opens a compound file and turns stream positions into file positions. The constructor loads the
 * header, the FAT, the directory and the mini stream in turn, each step relying on the ones before
 * it, and then checks stream sizes. To read, a caller gets a StreamLayout from streamLayout and
 * passes it to readStream, which maps each unit to a file offset, going through the mini stream's
 * own sectors for small streams. Structural errors are thrown as StorageError.
 */
#include "platform/storage/compound_file.h"

#include <algorithm>
#include <string>

#include "platform/storage/le_bytes.h"
#include "platform/storage/name_case.h"
#include "platform/storage/storage_error.h"

namespace storage {
namespace {

[[noreturn]] void corrupt(const std::string& why) {
  throw StorageError(STG_E_DOCFILECORRUPT, "compound file: " + why);
}

uint64_t unitsFor(uint64_t bytes, uint32_t shift) {
  // Rounds up without adding to bytes first, which could overflow for a huge size: 130 bytes with
  // shift 6 give 2 + 1 = 3 units.
  return (bytes >> shift) + ((bytes & ((uint64_t{1} << shift) - 1)) != 0 ? 1 : 0);
}

std::vector<uint32_t> decodeTable(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> entries(bytes.size() / 4);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i] = loadLe32(bytes.data() + 4 * i);
  }
  return entries;
}

}  // namespace

CompoundFile::CompoundFile(const std::string& path) : file_(path) {
  // The order matters: the FAT is needed to follow the directory chain, the directory holds the
  // root entry that locates the mini stream, and the size check needs both tables and the
  // directory.
  readHeader();
  loadFat();
  loadDirectory();
  loadMiniStream();
  checkStreamSizes();
}

void CompoundFile::readHeader() {
  uint8_t bytes[FileHeader::kSize] = {};
  // A file shorter than the header is read only as far as it goes, so the magic test can still
  // tell a foreign file from a truncated compound file; the two get different error codes.
  const size_t present = static_cast<size_t>(std::min<uint64_t>(file_.size(), FileHeader::kSize));
  file_.readAt(0, bytes, present);
  if (!FileHeader::hasMagic(bytes, present)) {
    throw StorageError(STG_E_INVALIDHEADER, "compound file: not a compound file (wrong magic)");
  }
  if (present < FileHeader::kSize) {
    corrupt("the file is truncated inside its header");
  }
  header_ = FileHeader::parse(bytes);
  // The header occupies the whole first sector; sector n starts right after it.
  const uint64_t headerBytes = header_.sectorSize();
  if (file_.size() > headerBytes) {
    // A partial last sector counts as one. A file no longer than its header sector keeps a count
    // of zero.
    sectorCount_ = unitsFor(file_.size() - headerBytes, header_.sectorShift);
  }
}

uint64_t CompoundFile::sectorOffset(uint32_t sector) const {
  // Widened before the shift, since offsets can pass 4 GB. With 512-byte sectors, sector 0 starts
  // at 512 and sector 3 at 2048.
  return (uint64_t{sector} + 1) << header_.sectorShift;
}

std::vector<uint8_t> CompoundFile::readSectors(const std::vector<uint32_t>& sectors) const {
  const size_t sectorSize = header_.sectorSize();
  std::vector<uint8_t> bytes(sectors.size() * sectorSize);
  size_t i = 0;
  while (i < sectors.size()) {
    // Neighbouring numbers are merged into one read: 5, 6, 7, 20 takes two reads, and the output
    // keeps the order of the list.
    size_t run = 1;
    while (i + run < sectors.size() && sectors[i + run] == sectors[i] + run) {
      ++run;
    }
    file_.readAt(sectorOffset(sectors[i]), bytes.data() + i * sectorSize, run * sectorSize);
    i += run;
  }
  return bytes;
}

// The numbers of the FAT sectors: the first 109 in the header, the rest in the DIFAT chain,
// whose sectors hold sector-size/4 - 1 numbers each and the next DIFAT sector last.
std::vector<uint32_t> CompoundFile::fatSectorNumbers(uint64_t fatSectorsToLoad) const {
  std::vector<uint32_t> numbers(header_.difat.begin(),
                                header_.difat.begin() + std::min<uint64_t>(fatSectorsToLoad, FileHeader::kDifatEntries));
  const size_t perDifatSector = header_.sectorSize() / 4 - 1;
  std::vector<uint32_t> difatChain;
  uint32_t difatSector = header_.firstDifatSector;
  // Each pass adds at least one number, so even a looping chain ends once enough are collected;
  // the loop itself is reported afterwards.
  while (numbers.size() < fatSectorsToLoad) {
    // Also stops on the end and free marks, which are larger than a real sector count here, before
    // the sector is read.
    if (difatSector >= sectorCount_) {
      corrupt("DIFAT chain ends early or points outside the file");
    }
    difatChain.push_back(difatSector);
    const std::vector<uint32_t> entries = decodeTable(readSectors({difatSector}));
    // The last DIFAT sector may be only partly used, so no more than the missing numbers are
    // taken.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(perDifatSector, fatSectorsToLoad - numbers.size()));
    numbers.insert(numbers.end(), entries.begin(), entries.begin() + take);
    difatSector = entries[perDifatSector];
  }
  std::sort(difatChain.begin(), difatChain.end());
  if (std::adjacent_find(difatChain.begin(), difatChain.end()) != difatChain.end()) {
    corrupt("DIFAT chain loops");
  }
  // Numbers from the header and from the DIFAT are both checked here, before loadFat reads the
  // sectors they name.
  for (const uint32_t number : numbers) {
    if (number >= sectorCount_) {
      corrupt("a FAT sector lies outside the file");
    }
  }
  return numbers;
}

// Only the FAT sectors that describe sectors present in the file are loaded, so the table is
// at most 1/128 of the file size whatever the header claims.
void CompoundFile::loadFat() {
  if (header_.fatSectorCount > sectorCount_) {
    corrupt("the header counts " + std::to_string(header_.fatSectorCount) + " FAT sectors, the file has " +
            std::to_string(sectorCount_) + " sectors");
  }
  const uint64_t entriesPerSector = header_.sectorSize() / 4;
  // Rounded up: 1000 sectors at 128 entries each need 8 FAT sectors, so a header that counts 20
  // still loads 8.
  const uint64_t needed = (sectorCount_ + entriesPerSector - 1) / entriesPerSector;
  const uint64_t toLoad = std::min<uint64_t>(header_.fatSectorCount, needed);
  // When the header counts fewer FAT sectors than needed, the table's limit shrinks to the entries
  // loaded, and sectors past it cannot be part of a chain.
  fat_ = AllocationTable(decodeTable(readSectors(fatSectorNumbers(toLoad))), sectorCount_);
}

void CompoundFile::loadDirectory() {
  // No expected length is passed, so the chain is followed to its end mark.
  const std::vector<uint32_t> chain = fat_.chainToEnd(header_.firstDirectorySector, "directory");
  const std::vector<uint8_t> bytes = readSectors(chain);
  std::vector<DirectoryEntry> entries;
  entries.reserve(bytes.size() / DirectoryEntry::kSize);
  for (size_t offset = 0; offset + DirectoryEntry::kSize <= bytes.size(); offset += DirectoryEntry::kSize) {
    entries.push_back(DirectoryEntry::parse(bytes.data() + offset, header_.majorVersion));
  }
  directory_ = Directory(std::move(entries));
}

// The mini stream is the root entry's data in regular sectors; the mini FAT chains its
// 64-byte sectors. Mini sectors beyond the root entry's size are outside.
void CompoundFile::loadMiniStream() {
  const DirectoryEntry& root = directory_.entry(Directory::kRootIndex);
  // Counted in mini sectors, while the chain below is counted in regular ones: a root size of 1000
  // gives 16 mini sectors but 2 sectors of 512 bytes.
  const uint64_t miniSectorsPresent = unitsFor(root.size, header_.miniSectorShift);
  if (root.size > 0) {
    miniStreamSectors_ = fat_.chainOfLength(root.startSector, unitsFor(root.size, header_.sectorShift), "mini stream");
  }
  if (header_.miniFatSectorCount == 0) {
    // The limit becomes zero, so checkStreamSizes rejects any non-empty stream below the cutoff.
    miniFat_ = AllocationTable({}, 0);
    return;
  }
  const std::vector<uint32_t> chain = fat_.chainOfLength(header_.firstMiniFatSector, header_.miniFatSectorCount, "mini FAT");
  miniFat_ = AllocationTable(decodeTable(readSectors(chain)), miniSectorsPresent);
}

// Every stream must fit in the space that holds it, so that the sizes callers see are bounded
// by the file size.
void CompoundFile::checkStreamSizes() const {
  for (const uint32_t index : directory_.reachableStreams()) {
    const DirectoryEntry& entry = directory_.entry(index);
    // The same cutoff test as in streamLayout; the two must agree, or a size would be checked
    // against the wrong table.
    const bool mini = entry.size < header_.miniStreamCutoff;
    const uint64_t units = unitsFor(entry.size, mini ? header_.miniSectorShift : header_.sectorShift);
    // Only the size is compared with the table's limit; the chain itself is walked later, in
    // streamLayout, so a broken chain surfaces there.
    if (units > (mini ? miniFat_.limit() : fat_.limit())) {
      corrupt("stream '" + nameForMessage(entry.name) + "' of " + std::to_string(entry.size) +
              " bytes does not fit in the file");
    }
  }
}

StreamLayout CompoundFile::streamLayout(uint32_t index) const {
  const DirectoryEntry& entry = directory_.entry(index);
  StreamLayout layout;
  layout.size = entry.size;
  layout.inMiniStream = entry.size < header_.miniStreamCutoff;
  // An empty stream owns no sectors, so its startSector is never consulted.
  if (entry.size == 0) {
    return layout;
  }
  const std::string what = "stream '" + nameForMessage(entry.name) + "'";
  if (layout.inMiniStream) {
    layout.sectors = miniFat_.chainOfLength(entry.startSector, unitsFor(entry.size, header_.miniSectorShift), what.c_str());
  } else {
    layout.sectors = fat_.chainOfLength(entry.startSector, unitsFor(entry.size, header_.sectorShift), what.c_str());
  }
  return layout;
}

uint64_t CompoundFile::unitFileOffset(const StreamLayout& layout, uint64_t unitIndex) const {
  // This is the bound that stops readStream from running past the sector list; keeping the range
  // inside layout.size is left to the caller.
  if (unitIndex >= layout.sectors.size()) {
    corrupt("read beyond the sectors of a stream");
  }
  const uint32_t sector = layout.sectors[unitIndex];
  if (!layout.inMiniStream) {
    return sectorOffset(sector);
  }
  // With 512-byte sectors, mini sector 10 starts at byte 640 of the mini stream: host index 1, 128
  // bytes in. The host index selects an entry of miniStreamSectors_, whose sectors need not be
  // adjacent in the file.
  const uint64_t miniOffset = uint64_t{sector} << header_.miniSectorShift;
  const uint64_t hostIndex = miniOffset >> header_.sectorShift;
  if (hostIndex >= miniStreamSectors_.size()) {
    corrupt("a mini sector lies outside the mini stream");
  }
  return sectorOffset(miniStreamSectors_[hostIndex]) + (miniOffset & (header_.sectorSize() - 1));
}

void CompoundFile::readStream(const StreamLayout& layout, uint64_t offset, void* buffer, size_t count) const {
  const uint32_t shift = layout.inMiniStream ? header_.miniSectorShift : header_.sectorShift;
  const uint64_t unitSize = uint64_t{1} << shift;
  auto* out = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    uint64_t unit = offset >> shift;
    const uint64_t fileOffset = unitFileOffset(layout, unit) + (offset & (unitSize - 1));
    // The first piece stops at the end of its unit: offset 1000 with 512-byte units lies 488 bytes
    // into unit 1, so at most 24 bytes come from it.
    size_t length = static_cast<size_t>(std::min<uint64_t>(count, unitSize - (offset & (unitSize - 1))));
    // Extend over the following units while they continue the same run of file bytes.
    while (length < count && unit + 1 < layout.sectors.size() &&
           unitFileOffset(layout, unit + 1) == fileOffset + length) {
      // Reaching here means the previous unit was taken to its end, so this one is read from its
      // first byte, and cut short only when count runs out.
      length += static_cast<size_t>(std::min<uint64_t>(unitSize, count - length));
      ++unit;
    }
    file_.readAt(fileOffset, out, length);
    out += length;
    offset += length;
    count -= length;
  }
}

}  // namespace storage
