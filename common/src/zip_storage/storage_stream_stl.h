#pragma once

#include <cstddef>

#include "pal/error_holder.h"
#include "pal/smart_ptr.h"
#include "pal/stream_buf.h"
#include "zip_storage/storage_stream.h"
#include "zip_storage/zip_error.h"

namespace zipstor {

// The common base of the standard-stream adapters over member streams. A ZipError of the
// member stream is recorded and turned into std::ios_base::failure, which the standard
// stream reports through its state; a caller's handler of that failure calls
// rethrowRecorded to raise the storage's own error instead. The adapters release their
// member stream without closing it.
class ZipStgStreamBase : public PAL::StreamBuf {
public:
  // Throws a copy of the recorded ZipError; returns when none is recorded.
  void rethrowRecorded() const;

protected:
  ZipStgStreamBase(std::size_t bufferSize, std::size_t putBackSize) : PAL::StreamBuf(bufferSize, putBackSize) {}

  PAL::ErrorHolder<ZipError> m_recorded;
};

// A std::streambuf reading one member.
class ZipStgInStream : public ZipStgStreamBase {
public:
  // An empty stream: AssertFailure "Stream pointer is NULL".
  ZipStgInStream(const PAL::SmartPtr<StorageInStream>& stream, std::size_t bufferSize, std::size_t putBackSize);

protected:
  std::size_t readData(char* buffer, std::size_t maxCount) override;

private:
  PAL::SmartPtr<StorageInStream> m_stream;
};

// A std::streambuf writing one member (put-back size 1).
class ZipStgOutStream : public ZipStgStreamBase {
public:
  // An empty stream: AssertFailure "Stream pointer is NULL".
  ZipStgOutStream(const PAL::SmartPtr<StorageOutStream>& stream, std::size_t bufferSize);

protected:
  void writeData(const char* data, std::size_t count) override;

private:
  PAL::SmartPtr<StorageOutStream> m_stream;
};

}  // namespace zipstor
