#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "pal/file_path.h"
#include "pal/smart_ptr.h"
#include "pal/weak_ptr.h"
#include "zip_storage/storage_stream.h"

namespace zipstor {

class ArchiveReader;

// What a supervisor needs to know of the storage that owns it.
class SupervisorOwner {
public:
  virtual ~SupervisorOwner() = default;
  // The archive that members are read from: the archive file, or the new archive that a
  // creating open made until it takes the file's place; empty while the storage is closed.
  virtual const PAL::FilePath& archivePath() const = 0;
  // The working folder; empty until it is created.
  virtual const PAL::FilePath& workDir() const = 0;
  // The most bytes a member may hold when it is read.
  virtual uint64_t memberSizeLimit() const = 0;
  // Opens `reader` on the archive that members are read from, positioned on the last entry
  // of the member's name: code 18 when there is none.
  virtual void openArchiveMember(ArchiveReader& reader, const PAL::FilePath& memberPath) = 0;
  // Code 18 when that archive holds no entry of the member's name.
  virtual void requireArchiveMember(const PAL::FilePath& memberPath) = 0;
};

// The state of one member between commits: clean, modified (its new content waits in a
// temporary archive "0_<name>.tmp" of the working folder, holding the member as its only
// entry) or deleted (the next commit drops it), and the streams opened on it. Used only
// under the storage's lock.
//
// Destroying a supervisor closes every live stream of its member (errors swallowed) and
// removes its temporary file.
class StreamSupervisor {
public:
  // Refuses an illegal name with code 27.
  StreamSupervisor(const std::wstring& name, SupervisorOwner& owner);
  StreamSupervisor(const StreamSupervisor&) = delete;
  StreamSupervisor& operator=(const StreamSupervisor&) = delete;
  ~StreamSupervisor();

  const std::wstring& name() const { return m_name; }
  const PAL::FilePath& memberPath() const { return m_memberPath; }
  bool isModified() const { return m_modified; }
  bool isDeleted() const { return m_deleted; }

  // The member's current content: the temporary archive when modified, else the archive
  // file. Deleted: code 18; an open writer: code 22.
  PAL::SmartPtr<StorageInStream> openInStream();
  // New content from scratch at a zlib level. An open writer or reader: code 22.
  PAL::SmartPtr<StorageOutStream> openOutStream(int level);
  // Marks the member deleted. Already deleted or absent from the archive: code 18; an open
  // stream: code 22.
  void deleteMember();
  // True while a writer or reader of this member is alive and open.
  bool hasOpenStream();
  // When the last writer failed (a write or its close) and is closed by now, its content is
  // dropped and the member is as it was before that writer was opened, except that earlier
  // uncommitted content is gone: the member then reads from the archive file again.
  void dropFailedContent();
  // After a commit that took the new content: removes the temporary file, clean again.
  void markCommitted();
  // The temporary archive holding the new content (AssertFailure "Empty tmp dir" before
  // the working folder exists).
  PAL::FilePath tempPath() const;

private:
  bool writerOpen();
  bool readerOpen();
  void closeStreams();
  void removeTempFile();

  std::wstring m_name;
  PAL::FilePath m_memberPath;
  SupervisorOwner& m_owner;
  bool m_modified;
  bool m_deleted;
  PAL::WeakPtr<StorageOutStream> m_writer;
  StorageOutStream::FailedFlag m_writeFailed;  // of the last writer
  bool m_deletedBeforeWrite;
  std::list<PAL::WeakPtr<StorageInStream>> m_readers;
};

}  // namespace zipstor
