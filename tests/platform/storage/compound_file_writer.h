#pragma once
// A small writer of compound files for tests: it lays out a tree of storages and streams as a
// version 3 (512-byte sectors) or version 4 (4096-byte sectors) file, with a mini stream for
// streams under 4096 bytes, a FAT (and DIFAT sectors when the FAT needs more than 109 sectors)
// and a directory whose sibling trees are balanced binary trees in the format's name order.
//
// The result keeps the positions of its tables, so a test can damage exactly one field (a FAT
// link, a directory link, a size) to make a crafted bad file.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace storage_test {

struct Node {
  std::wstring name;
  bool isStorage = false;
  std::string data;            // a stream's bytes
  std::vector<Node> children;  // a storage's elements

  static Node stream(std::wstring name, std::string data);
  static Node storage(std::wstring name, std::vector<Node> children);
};

struct WriteOptions {
  uint16_t majorVersion = 3;
  // Regular-sector streams take their sectors in turns rather than one after another, so that
  // every chain jumps through the file.
  bool interleaveStreams = false;
};

class WrittenFile {
 public:
  std::vector<uint8_t> bytes;
  uint32_t sectorShift = 9;
  std::vector<uint32_t> fatSectors;
  std::vector<uint32_t> difatSectors;
  uint32_t firstDirectorySector = 0;
  uint32_t firstMiniFatSector = 0;
  // Directory index and first sector (regular or mini) of every element by path, e.g. L"A/B".
  std::map<std::wstring, uint32_t> entryIndex;
  std::map<std::wstring, uint32_t> startSector;

  uint64_t sectorOffset(uint32_t sector) const { return (uint64_t{sector} + 1) << sectorShift; }
  // Byte offset of directory entry `index` (the directory is written in consecutive sectors).
  uint64_t entryOffset(uint32_t index) const { return sectorOffset(firstDirectorySector) + uint64_t{index} * 128; }
  uint64_t entryOffset(const std::wstring& path) const { return entryOffset(entryIndex.at(path)); }

  void setLe16(uint64_t offset, uint16_t value);
  void setLe32(uint64_t offset, uint32_t value);
  void setLe64(uint64_t offset, uint64_t value);
  uint32_t fatEntry(uint32_t sector) const;
  void setFatEntry(uint32_t sector, uint32_t value);
  void setMiniFatEntry(uint32_t miniSector, uint32_t value);

  void save(const std::string& path) const;
};

WrittenFile writeCompoundFile(const Node& root, const WriteOptions& options = {});

// The format's order of names: shorter first, then by upper-cased code units.
bool compoundNameLess(const std::wstring& a, const std::wstring& b);

}  // namespace storage_test
