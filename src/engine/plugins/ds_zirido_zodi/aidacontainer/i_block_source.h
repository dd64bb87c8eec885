#pragma once

#include <algorithm>
#include <cstdint>

namespace ZDAL::AIDA::CONTAINER {

// A byte source that BAF blocks are read from: a file or an in-memory buffer. Read copies
// at most `count` bytes from the current position and returns how many it copied; Seek
// moves to an absolute position; Length is the number of bytes the source holds. File
// sources throw CAIDAFileException 116 when tell, seek or length fails.
class IBlockSource {
public:
  virtual uint64_t Read(void* destination, uint64_t count) = 0;
  // Reads at most `count` bytes at `position` and returns how many it read. A source that
  // reads at a position in one step (a file) leaves its own position where it was; others
  // move there and read.
  virtual uint64_t ReadAt(uint64_t position, void* destination, uint64_t count)
  {
    Seek(position);
    return Read(destination, count);
  }
  virtual uint64_t Tell() = 0;
  virtual void Seek(uint64_t position) = 0;
  virtual uint64_t Length() = 0;
  // Whether at least `count` bytes follow the position (none follow a position past the end).
  virtual bool Holds(uint64_t count)
  {
    const uint64_t length = Length();
    return count <= length - std::min(length, Tell());
  }
  // Whether a read of 0 bytes counts as incomplete (buffers refuse it, files do not).
  virtual bool RefusesEmptyRead() const = 0;
  virtual ~IBlockSource() = default;
};

}  // namespace ZDAL::AIDA::CONTAINER
