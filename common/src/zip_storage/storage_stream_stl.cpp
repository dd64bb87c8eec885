/*
 * Connects member streams to the buffered standard-stream interface by overriding its read and
 * write operations. Each operation first clears the recorded error, then forwards to the member
 * stream; a ZipError is stored before the standard failure is thrown, so rethrowRecorded can raise
 * the original later.
 */
#include "zip_storage/storage_stream_stl.h"

#include <climits>
#include <ios>

#include "pal/assert_failure.h"

namespace zipstor {

namespace {

const char kSource[] = "storage_stream_stl";

}  // namespace

void ZipStgStreamBase::rethrowRecorded() const
{
  if (m_recorded.hasError()) m_recorded.rethrow();
}

ZipStgInStream::ZipStgInStream(const PAL::SmartPtr<StorageInStream>& stream, std::size_t bufferSize,
                               std::size_t putBackSize)
    : ZipStgStreamBase(bufferSize, putBackSize), m_stream(stream)
{
  if (!m_stream) throw PAL::AssertFailure(L"Stream pointer is NULL", __LINE__, kSource);
}

std::size_t ZipStgInStream::readData(char* buffer, std::size_t maxCount)
{
  m_recorded.discard();
  // The member stream counts in unsigned, so a larger request is cut. The short read this gives is
  // allowed, as the count is returned.
  const unsigned count = maxCount > UINT_MAX ? UINT_MAX : static_cast<unsigned>(maxCount);
  try {
    return m_stream->read(buffer, count);
  } catch (const ZipError& error) {
    m_recorded.record(error);
    throw std::ios_base::failure("ZipStgInStream::read() failed");
  }
}

ZipStgOutStream::ZipStgOutStream(const PAL::SmartPtr<StorageOutStream>& stream, std::size_t bufferSize)
    : ZipStgStreamBase(bufferSize, 1), m_stream(stream)
{
  if (!m_stream) throw PAL::AssertFailure(L"Stream pointer is NULL", __LINE__, kSource);
}

void ZipStgOutStream::writeData(const char* data, std::size_t count)
{
  m_recorded.discard();
  try {
    // Unlike a read, a write must take everything, so it goes out in pieces: UINT_MAX + 10 bytes
    // become one chunk of UINT_MAX and one of 10. A count of 0 writes nothing.
    while (count > 0) {
      const unsigned chunk = count > UINT_MAX ? UINT_MAX : static_cast<unsigned>(count);
      m_stream->write(data, chunk);
      data += chunk;
      count -= chunk;
    }
  } catch (const ZipError& error) {
    m_recorded.record(error);
    throw std::ios_base::failure("ZipStgOutStream::write() failed");
  }
}

}  // namespace zipstor
