#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pal/file_path.h"
#include "pal/smart_ptr.h"
#include "zip_storage/storage_stream.h"

namespace PAL {
class Progress;
}

namespace zipstor {

// One ZIP archive file presented as a set of named member streams. Members are opened for
// reading or writing and deleted independently; every change waits in a private working
// folder (created 0700 under the user's temporary folder, removed by close) and reaches
// the archive file only by commit, which builds the complete new archive and puts it in
// place of the old one by the one save (plat::file::FileSave: a temporary file made
// exclusively beside it, flushed, renamed over it, the folder flushed), so a failed commit
// leaves the old archive as it was.
//
// A writable storage holds, while open, an exclusive lock on byte 0 of the archive file itself
// (see IoHandler), so that no second writable storage of this or another process writes the
// same archive meanwhile (code 6). Each commit locks its new file before renaming it over the
// archive and moves the storage's lock to it, so the archive's name never stands without a
// holder; after taking the lock, and again under it just before each rename, the storage checks
// that the archive's name still names the file locked (else code 6: another program removed or
// replaced it). A read-only storage takes no lock and makes no file: readers never keep a
// writer off, and a commit never writes into the file a reader holds. No lock file is made
// beside an archive. Members are read, and the new archive
// is put in place, through the archive's path; each time the path must still name the file
// held (the same device and inode): when the file was moved away, or another put in its
// place by a program that takes no lock, the storage refuses with code 2 naming the path and
// leaves both files as they are.
//
// The entries of the archive are indexed by name once per archive content (at the open, and
// by the first member operation after a commit), so a member opens at the same cost whatever
// the number of members. The index holds only while the file is as it was indexed (size,
// modification and status change times to the nanosecond) and the entry at an indexed
// position bears the member's name; a file that another program rewrote in place is indexed
// anew, and a member is never read from another member's entry (code 26).
//
// Member names are single path segments (see memberNameToPath); the marker member that
// every archive written here starts with is never handed out (code 18). Every operation
// serialises on the storage's mutex; a member stream never calls back into the storage.
// All failures are ZipError; broken internal invariants are PAL::AssertFailure.
class ZipStorage {
public:
  enum OpenFlags { ReadWrite = 0, ReadOnly = 1, Create = 2, CreateNew = 6 };

  // The name of the marker member.
  static const wchar_t* const kMarkerName;

  ZipStorage();
  ZipStorage(const ZipStorage&) = delete;
  ZipStorage& operator=(const ZipStorage&) = delete;
  // close with every error swallowed.
  ~ZipStorage();

  // ReadWrite and ReadOnly open an existing archive (code 2 when missing); Create makes a
  // new archive holding only the marker, replacing an existing file; CreateNew does the
  // same but fails with code 2 when the file exists. Other flags code 1; already open
  // code 15; lock conflict code 6. ReadWrite and ReadOnly read the archive's end records and
  // directory now and index its entries: an archive that cannot be read is refused here
  // (code 26), not at its first member read.
  //
  // Create keeps an existing file as it is (locked meanwhile) until the first commit or the
  // close puts the new archive in its place, whole, by a rename; abandon leaves it as it was.
  void open(const PAL::FilePath& path, int flags);

  // The member's current content: new uncommitted content if written since the last
  // commit, else the archive's (its last entry of the name). Codes 14, 27, 18, 22, 26.
  PAL::SmartPtr<StorageInStream> openInStream(const std::wstring& name);
  // New content from scratch; level 0 stores, any other zlib level deflates (-1 default).
  // Codes 14, 24, 12, 27, 18, 22.
  PAL::SmartPtr<StorageOutStream> openOutStream(const std::wstring& name, int level);
  // Marks the member for removal by the next commit (allowed read-only, where it only
  // hides the member). Codes 14, 27, 18, 22.
  void deleteStream(const std::wstring& name);
  // Writes all changes to the archive file, stepping a child of `progress`. Nothing is
  // touched when nothing changed. Codes 14, 24, 22 (any stream open), 12 and archive errors.
  void commit(const PAL::SmartPtr<PAL::Progress>& progress);
  // Ends the storage: uncommitted changes are lost, member streams still held are closed,
  // the working folder is removed. A new archive of a Create open that no commit has put in
  // place yet replaces the file now (the close is its commit; a failure of that is reported
  // after the storage closed). Nothing when closed. Codes 7, 3 and those of a commit.
  void close();
  // Ends the storage as close does, except that a file that a Create open would replace and
  // no commit has replaced yet keeps its old content: a creation that failed leaves the file
  // as it found it.
  void abandon();

  bool isOpen();
  bool isReadOnly();
  PAL::FilePath archivePath();

  // The most bytes a member may hold when it is read (default kDefaultMemberSizeLimit, no
  // limit; callers set their own): a member that states more, or gives more, is refused as
  // damaged (code 26), so that a small archive never inflates without bound.
  static const uint64_t kDefaultMemberSizeLimit;
  void setMemberSizeLimit(uint64_t bytes);
  uint64_t memberSizeLimit();

  class Impl;

private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace zipstor
