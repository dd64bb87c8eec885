#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "pal/mutex.h"
#include "pal/smart_ptr.h"

namespace zipstor {

class ArchiveReader;
class ArchiveWriter;

// A member stream handed out by the zip storage, always by PAL::SmartPtr. It is open
// from creation until close, the end of the storage (which closes it), or the release of
// its last reference (which closes it, swallowing errors); a closed stream never reopens
// and answers read/write with code 21. Each stream locks its own mutex around every
// operation; it never calls into the storage.

// Reads the current content of one member. A member that gives more bytes than the
// stream's size limit is damaged: the read that passes the limit fails with code 26.
class StorageInStream {
public:
  // Takes a reader positioned on the member with the member open; `sizeLimit` is the most
  // bytes the member may give.
  StorageInStream(const PAL::SmartPtr<ArchiveReader>& reader, uint64_t sizeLimit);
  StorageInStream(const StorageInStream&) = delete;
  StorageInStream& operator=(const StorageInStream&) = delete;
  ~StorageInStream();

  // Returns the count read, 0 at the end of the member.
  unsigned read(void* data, unsigned size);
  // Lowers the size limit (a caller that knows its member is smaller); never raises it.
  void lowerSizeLimit(uint64_t sizeLimit);
  // Closes the member and its archive; a completely read member with a bad CRC fails here
  // with code 23. The stream is closed afterwards whatever happened.
  void close();
  bool isOpen();

private:
  PAL::Mutex m_mutex;
  PAL::SmartPtr<ArchiveReader> m_reader;
  uint64_t m_sizeLimit;
  uint64_t m_delivered = 0;
};

// Writes the new content of one member into its temporary archive. A write or close that
// fails marks the content as failed (the flag shared with the member's supervisor), so that
// a half-written member is never taken as the member's new content.
class StorageOutStream {
public:
  using FailedFlag = std::shared_ptr<std::atomic<bool>>;

  // Takes a writer with the member open for writing; `failed` (may be empty) is set when a
  // write or the close fails.
  explicit StorageOutStream(const PAL::SmartPtr<ArchiveWriter>& writer, const FailedFlag& failed = FailedFlag());
  StorageOutStream(const StorageOutStream&) = delete;
  StorageOutStream& operator=(const StorageOutStream&) = delete;
  ~StorageOutStream();

  void write(const void* data, unsigned size);
  // Closes the member and then the temporary archive, which completes the new content.
  void close();
  // Ends the stream without keeping what it wrote: the content is marked failed (so the
  // supervisor drops it, as after a failed write) and the stream closed, its errors ignored
  // because the content is given up anyway. Nothing when closed.
  void discard();
  bool isOpen();

private:
  void markFailed();

  PAL::Mutex m_mutex;
  PAL::SmartPtr<ArchiveWriter> m_writer;
  FailedFlag m_failed;
};

}  // namespace zipstor
