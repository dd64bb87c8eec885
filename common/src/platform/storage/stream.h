#pragma once
// One stream of a compound file, opened read-only, with a position of its own.
//
// Contract for every implementation:
// - The stream starts at position 0. `read` copies up to `count` bytes from the position onward,
//   advances the position by the number copied and returns that number. It returns fewer than
//   `count` only where the stream ends (a short read), and 0 at or beyond the end; callers detect a
//   short read by comparing the result with what they asked for.
// - `seek` sets the position relative to the start, the current position or the end, and returns
//   the new position. A position beyond the end is allowed (reads there return 0); a position
//   before the start or beyond 2^63-1 throws StorageError(STG_E_INVALIDFUNCTION) and leaves the
//   position unchanged.
// - `size` is the stream's byte size, fixed while the stream is open.
// - Failures throw StorageError with the result code of the failure: STG_E_READFAULT when the
//   operating system fails a read or the file shrank after it was opened, STG_E_DOCFILECORRUPT
//   when the file's structure is broken.
// - Thread-compatible: one stream object is used by one thread at a time (it holds a position).
//   Different stream objects, also of the same file, may be used on different threads at once.
// - A stream keeps its file open on its own; it stays usable after the storages it came from are
//   destroyed.

#include <cstddef>
#include <cstdint>
#include <string>

namespace storage {

enum class SeekOrigin { Begin, Current, End };

class Stream {
 public:
  virtual ~Stream() = default;

  virtual const std::wstring& name() const = 0;
  virtual uint64_t size() const = 0;
  virtual uint64_t position() const = 0;

  virtual size_t read(void* buffer, size_t count) = 0;
  virtual uint64_t seek(int64_t offset, SeekOrigin origin) = 0;
};

}  // namespace storage
