/*
 * Tracks what one member will look like at the next commit and guards access to its streams.
 * Opening a writer makes the member modified, deleting makes it deleted, and a commit makes it
 * clean; modified and deleted are never both set. Streams are held by weak pointers, so the
 * caller's references decide how long they live and the supervisor asks each time whether they are
 * still open. Failure of a writer is noticed lazily: the next open or delete calls
 * dropFailedContent before it relies on the state.
 */
#include "zip_storage/storage_stream_super.h"

#include "pal/assert_failure.h"
#include "zip_storage/archive_reader.h"
#include "zip_storage/archive_writer.h"
#include "zip_storage/io_handler.h"
#include "zip_storage/utils.h"
#include "zip_storage/zip_error.h"

namespace zipstor {

namespace {

const char kSource[] = "storage_stream_super";
const int kLocateLast = ArchiveReader::CaseSensitive | ArchiveReader::LocateLast;

}  // namespace

StreamSupervisor::StreamSupervisor(const std::wstring& name, SupervisorOwner& owner)
    : m_name(name), m_memberPath(memberNameToPath(name)), m_owner(owner), m_modified(false),
      m_deleted(false), m_deletedBeforeWrite(false)
{
}

StreamSupervisor::~StreamSupervisor()
{
  // Streams go first, because closing the writer still completes its temporary archive, which is
  // then removed.
  closeStreams();
  try {
    removeTempFile();
  } catch (const PAL::Exception&) {
    // The working folder is emptied when the storage closes.
  }
}

PAL::FilePath StreamSupervisor::tempPath() const
{
  if (m_owner.workDir().isEmpty()) throw PAL::AssertFailure(L"Empty tmp dir", __LINE__, "storage");
  PAL::FilePath path = m_owner.workDir();
  // The member "a.txt" gets the file "0_a.txt.tmp" in the working folder. Distinct member names
  // therefore give distinct files.
  path.append(L"0_" + m_name + L".tmp", PAL::FilePath::kNameSpacePosix);
  return path;
}

bool StreamSupervisor::writerOpen()
{
  const PAL::SmartPtr<StorageOutStream> writer = m_writer.lock();
  return writer && writer->isOpen();
}

// Walks the whole list even after finding an open reader, because it also erases the entries whose
// streams are gone. openInStream calls it for that effect alone.
bool StreamSupervisor::readerOpen()
{
  bool open = false;
  for (auto it = m_readers.begin(); it != m_readers.end();) {
    const PAL::SmartPtr<StorageInStream> reader = it->lock();
    if (!reader) {
      it = m_readers.erase(it);
      continue;
    }
    if (reader->isOpen()) open = true;
    ++it;
  }
  return open;
}

bool StreamSupervisor::hasOpenStream()
{
  return writerOpen() || readerOpen();
}

void StreamSupervisor::dropFailedContent()
{
  // A writer that is still open keeps its failed content for now, since its archive is in use; the
  // flag stays set and a later call does the cleanup.
  if (!m_writeFailed || !*m_writeFailed || writerOpen()) return;
  m_writeFailed.reset();
  if (!m_modified) return;
  removeTempFile();
  m_modified = false;
  // Opening the writer cleared the deleted mark. A member deleted before that writer was opened
  // becomes deleted again here, instead of reappearing from the archive.
  m_deleted = m_deletedBeforeWrite;
}

PAL::SmartPtr<StorageInStream> StreamSupervisor::openInStream()
{
  // Must come before the tests below, as it can change both the deleted and the modified state
  // they read.
  dropFailedContent();
  if (m_deleted) throw ZipError(ZipError::MemberNotFound, __LINE__, kSource);
  if (writerOpen()) throw ZipError(ZipError::StreamInUse, __LINE__, kSource);

  PAL::SmartPtr<ArchiveReader> reader(new ArchiveReader());
  if (m_modified) {
    reader->open(tempPath(), 0, IoHandler::TempLock);
    reader->locate(m_memberPath, kLocateLast);
  } else {
    if (m_owner.archivePath().isEmpty()) throw ZipError(ZipError::StorageNotOpen, __LINE__, kSource);
    m_owner.openArchiveMember(*reader, m_memberPath);
  }
  // A member that states more than the ceiling is refused before anything is inflated.
  if (reader->currentInfo()->uncompressedSize() > m_owner.memberSizeLimit())
    throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
  reader->openMember();

  // The check above trusts the size the entry states; the stream's limit counts the bytes really
  // delivered, so an entry that understates its size is stopped too.
  PAL::SmartPtr<StorageInStream> stream(new StorageInStream(reader, m_owner.memberSizeLimit()));
  readerOpen();  // prunes the readers that are gone
  m_readers.push_back(PAL::WeakPtr<StorageInStream>(stream));
  return stream;
}

PAL::SmartPtr<StorageOutStream> StreamSupervisor::openOutStream(int level)
{
  // Evaluated on its own line so that dead readers are pruned even when an open writer would cut
  // the condition short.
  const bool readers = readerOpen();
  if (writerOpen() || readers) throw ZipError(ZipError::StreamInUse, __LINE__, kSource);
  dropFailedContent();

  PAL::SmartPtr<ArchiveWriter> writer(new ArchiveWriter());
  try {
    writer->open(tempPath(), ArchiveWriter::Create, IoHandler::TempLock);
    writer->openMember(m_memberPath, level);
  } catch (...) {
    // The temporary archive may be cut already: earlier uncommitted content is gone.
    writer.reset();
    if (m_modified) {
      removeTempFile();
      m_modified = false;
    }
    throw;
  }

  StorageOutStream::FailedFlag failed(new std::atomic<bool>(false));
  PAL::SmartPtr<StorageOutStream> stream(new StorageOutStream(writer, failed));
  m_writer = stream;
  m_writeFailed = failed;
  // Saved before the mark is cleared two lines below; dropFailedContent restores it if this writer
  // fails.
  m_deletedBeforeWrite = m_deleted;
  m_modified = true;
  m_deleted = false;
  return stream;
}

void StreamSupervisor::deleteMember()
{
  dropFailedContent();
  if (m_deleted) throw ZipError(ZipError::MemberNotFound, __LINE__, kSource);
  if (hasOpenStream()) throw ZipError(ZipError::StreamInUse, __LINE__, kSource);
  // Uncommitted content is enough for the member to exist, so the archive is not asked. A member
  // that was never committed is marked deleted as well.
  if (m_modified) {
    removeTempFile();
    m_modified = false;
  } else {
    if (m_owner.archivePath().isEmpty()) throw ZipError(ZipError::StorageNotOpen, __LINE__, kSource);
    m_owner.requireArchiveMember(m_memberPath);
  }
  m_deleted = true;
}

void StreamSupervisor::markCommitted()
{
  removeTempFile();
  m_modified = false;
  m_deleted = false;
}

void StreamSupervisor::closeStreams()
{
  const PAL::SmartPtr<StorageOutStream> writer = m_writer.lock();
  if (writer) {
    try {
      writer->close();
    } catch (const PAL::Exception&) {
      // The storage is closing; the writer's content is dropped with its temporary file.
    }
  }
  for (const PAL::WeakPtr<StorageInStream>& weak : m_readers) {
    const PAL::SmartPtr<StorageInStream> reader = weak.lock();
    if (!reader) continue;
    try {
      reader->close();
    } catch (const PAL::Exception&) {
      // The storage is closing; a reader has nothing left to report to.
    }
  }
  m_readers.clear();
}

void StreamSupervisor::removeTempFile()
{
  // Without a working folder there is no temporary file, and tempPath would throw.
  if (m_owner.workDir().isEmpty()) return;
  removeFile(tempPath(), true);
}

}  // namespace zipstor
