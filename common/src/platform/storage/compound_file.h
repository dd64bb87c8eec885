#pragma once
// An open compound file: its header, allocation tables, mini stream and directory, all read and
// checked when it is opened, then never changed. Storages and streams share it through
// shared_ptr; every method is const and reads through pread, so it is safe to use from several
// threads at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/allocation_table.h"
#include "platform/storage/directory.h"
#include "platform/storage/file_header.h"
#include "platform/storage/positioned_file.h"

namespace storage {

// Where a stream's bytes are: its sectors in order, in the mini stream (64-byte units) or in the
// file (sector-size units).
struct StreamLayout {
  bool inMiniStream = false;
  uint64_t size = 0;
  std::vector<uint32_t> sectors;
};

class CompoundFile {
 public:
  // Opens and checks the file; the errors are those listed in open_storage_file.h.
  explicit CompoundFile(const std::string& path);

  const Directory& directory() const { return directory_; }

  // Walks the sector chain of stream entry `index`. Throws StorageError(STG_E_DOCFILECORRUPT)
  // when the chain ends early, points outside or loops.
  StreamLayout streamLayout(uint32_t index) const;

  // Copies `count` bytes of a stream starting at byte `offset`; the range lies inside
  // layout.size. Runs of sectors that follow each other in the file are read in one call.
  void readStream(const StreamLayout& layout, uint64_t offset, void* buffer, size_t count) const;

 private:
  void readHeader();
  std::vector<uint32_t> fatSectorNumbers(uint64_t fatSectorsToLoad) const;
  void loadFat();
  void loadDirectory();
  void loadMiniStream();
  void checkStreamSizes() const;

  uint64_t sectorOffset(uint32_t sector) const;
  uint64_t unitFileOffset(const StreamLayout& layout, uint64_t unitIndex) const;
  std::vector<uint8_t> readSectors(const std::vector<uint32_t>& sectors) const;

  PositionedFile file_;
  FileHeader header_;
  uint64_t sectorCount_ = 0;
  AllocationTable fat_;
  AllocationTable miniFat_;
  std::vector<uint32_t> miniStreamSectors_;
  Directory directory_;
};

}  // namespace storage
