/*
 * Carries the bytes of one archive member between a caller and an archive reader or writer. The
 * held archive pointer doubles as the open state: it is set at construction and reset on closing,
 * and each operation tests it under the stream's own mutex. On the output side, failures also
 * reach the supervisor through a shared flag, which outlives the stream.
 */
#include "zip_storage/storage_stream.h"

#include "zip_storage/archive_reader.h"
#include "zip_storage/archive_writer.h"
#include "zip_storage/zip_error.h"

namespace zipstor {

namespace {

const char kSource[] = "storage_stream";

}  // namespace

StorageInStream::StorageInStream(const PAL::SmartPtr<ArchiveReader>& reader, uint64_t sizeLimit)
    : m_reader(reader), m_sizeLimit(sizeLimit)
{
}

StorageInStream::~StorageInStream()
{
  try {
    close();
  } catch (const PAL::Exception&) {
    // The last reference went away; nobody is left to report to.
  }
}

unsigned StorageInStream::read(void* data, unsigned size)
{
  PAL::Mutex::ScopedLock lock(m_mutex);
  if (!m_reader) throw ZipError(ZipError::StreamNotOpen, __LINE__, kSource);
  const unsigned count = m_reader->read(data, size);
  // The total runs over all reads and is checked after the bytes have reached the caller's buffer.
  // With a limit of 10, reads of 6 and 4 pass, while 6 and 6 give 12 and throw.
  m_delivered += count;
  if (m_delivered > m_sizeLimit) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  return count;
}

void StorageInStream::lowerSizeLimit(uint64_t sizeLimit)
{
  PAL::Mutex::ScopedLock lock(m_mutex);
  if (sizeLimit < m_sizeLimit) m_sizeLimit = sizeLimit;
}

void StorageInStream::close()
{
  PAL::Mutex::ScopedLock lock(m_mutex);
  if (!m_reader) return;
  const PAL::SmartPtr<ArchiveReader> reader = m_reader;
  // Resetting the member before the calls that may throw makes the stream closed even when they
  // fail; a second close then returns at the test above.
  m_reader.reset();
  reader->closeMember();
  reader->close();
}

bool StorageInStream::isOpen()
{
  PAL::Mutex::ScopedLock lock(m_mutex);
  return static_cast<bool>(m_reader);
}

StorageOutStream::StorageOutStream(const PAL::SmartPtr<ArchiveWriter>& writer, const FailedFlag& failed)
    : m_writer(writer), m_failed(failed)
{
}

void StorageOutStream::markFailed()
{
  if (m_failed) *m_failed = true;
}

StorageOutStream::~StorageOutStream()
{
  try {
    close();
  } catch (const PAL::Exception&) {
    // Only an explicitly closed stream reports its errors.
  }
}

void StorageOutStream::write(const void* data, unsigned size)
{
  PAL::Mutex::ScopedLock lock(m_mutex);
  if (!m_writer) throw ZipError(ZipError::StreamNotOpen, __LINE__, kSource);
  try {
    m_writer->write(data, size);
  } catch (...) {
    markFailed();
    throw;
  }
}

void StorageOutStream::close()
{
  PAL::Mutex::ScopedLock lock(m_mutex);
  if (!m_writer) return;
  const PAL::SmartPtr<ArchiveWriter> writer = m_writer;
  m_writer.reset();
  try {
    writer->closeMember();
    writer->close();
  } catch (...) {
    markFailed();
    throw;
  }
}

void StorageOutStream::discard()
{
  PAL::Mutex::ScopedLock lock(m_mutex);
  if (!m_writer) return;
  const PAL::SmartPtr<ArchiveWriter> writer = m_writer;
  m_writer.reset();
  // Set before closing, since a successful close would not mark the content and the supervisor
  // would keep it.
  markFailed();
  try {
    writer->closeMember();
    writer->close();
  } catch (const PAL::Exception&) {
    // The content is dropped with its temporary archive; a failed close changes nothing.
  }
}

bool StorageOutStream::isOpen()
{
  PAL::Mutex::ScopedLock lock(m_mutex);
  return static_cast<bool>(m_writer);
}

}  // namespace zipstor
