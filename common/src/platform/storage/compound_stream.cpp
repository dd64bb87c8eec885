/*
 * Reads one stream through a private position over the shared file. Reads advance the position and
 * seek replaces it; it may stand past the end, where read returns 0.
 */
#include "platform/storage/compound_stream.h"

#include <algorithm>
#include <limits>

#include "platform/storage/storage_error.h"

namespace storage {

CompoundStream::CompoundStream(std::shared_ptr<const CompoundFile> file, std::wstring name, StreamLayout layout)
    : file_(std::move(file)), name_(std::move(name)), layout_(std::move(layout)) {}

size_t CompoundStream::read(void* buffer, size_t count) {
  if (position_ >= layout_.size) {
    return 0;
  }
  // With size 10, position 7 and count 8 this gives 3. The result cannot exceed count, so the cast
  // loses nothing.
  const size_t available = static_cast<size_t>(std::min<uint64_t>(count, layout_.size - position_));
  file_->readStream(layout_, position_, buffer, available);
  position_ += available;
  return available;
}

// Positions are kept within 0 .. 2^63-1, so that they always fit a signed 64-bit offset.
uint64_t CompoundStream::seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) {
    base = static_cast<int64_t>(position_);
  } else if (origin == SeekOrigin::End) {
    base = static_cast<int64_t>(std::min<uint64_t>(layout_.size, std::numeric_limits<int64_t>::max()));
  }
  // With a base of zero or more, neither -base nor the subtraction below can overflow. From base
  // 10, offset -10 reaches 0 and -11 throws, leaving position_ unchanged.
  const bool beforeStart = offset < 0 && offset < -base;
  const bool overflows = offset > 0 && offset > std::numeric_limits<int64_t>::max() - base;
  if (beforeStart || overflows) {
    throw StorageError(STG_E_INVALIDFUNCTION, "compound file: seek outside the stream's range");
  }
  position_ = static_cast<uint64_t>(base + offset);
  return position_;
}

}  // namespace storage
