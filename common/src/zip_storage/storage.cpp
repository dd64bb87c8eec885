#include "zip_storage/storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pal/assert_failure.h"
#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "pal/file_name_match.h"
#include "pal/mutex.h"
#include "pal/progress.h"
#include "pal/windows_error.h"
#include "platform/file/file_save.h"
#include "platform/file/lock_file.h"
#include "zip_storage/archive_reader.h"
#include "zip_storage/archive_writer.h"
#include "zip_storage/io_handler.h"
#include "zip_storage/storage_stream_super.h"
#include "zip_storage/utils.h"
#include "zip_storage/zip_error.h"

namespace zipstor {

namespace {

const char kSource[] = "storage";
const wchar_t kCommitFile[] = L"commit.tmp";
const wchar_t kCreatedFile[] = L"created.tmp";
// The permanent lock file in a working folder that its storage keeps locked for as long as
// the folder is in use. Older versions made it as "owner.lock.new" and renamed it.
const char kOwnerLock[] = "owner.lock";
const char kOwnerLockNew[] = "owner.lock.new";
const char kWorkDirPrefix[] = "zipstor_";
const mode_t kFilePermission = 0666;  // narrowed by the process's umask
const int kMaxWorkDirAttempts = 200;
const int kMostOpenAttempts = 100;
const size_t kCopyChunk = 262144;

std::wstring hex(unsigned long long value)
{
  static const wchar_t digits[] = L"0123456789abcdef";
  std::wstring text;
  do {
    text.insert(text.begin(), digits[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

uint32_t millisecondTicks()
{
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000ULL + static_cast<unsigned long long>(now.tv_nsec) / 1000000ULL);
}

unsigned long clampSteps(uint64_t steps)
{
  const uint64_t most = std::numeric_limits<uint32_t>::max();
  return static_cast<unsigned long>(steps > most ? most : steps);
}

PAL::FilePath posixPath(const std::string& native)
{
  return PAL::FilePath(PAL::fileNameToWide(native), PAL::FilePath::kNameSpacePosix);
}

// Removes a working folder with the plain files in it; errors are ignored.
void removeFolderAndFiles(const std::string& folder)
{
  for (const std::string& name : PAL::sortedFolderNames(folder)) unlink((folder + "/" + name).c_str());
  rmdir(folder.c_str());
}

// The lock of a working folder's owner lock file `name`; `wait` zero only tries.
std::unique_ptr<plat::file::LockFile> ownerLock(const plat::file::Folder& folder, const char* name)
{
  plat::file::LockFile::Options options;
  options.wait = std::chrono::milliseconds(0);
  return std::unique_ptr<plat::file::LockFile>(
      new plat::file::LockFile(folder, name, plat::file::LockFile::Exclusive, options));
}

// True when the owner lock file `name` in `folder` can be locked: no live storage holds it.
// The probe lets go of the lock when it returns.
bool abandoned(const std::string& folder, const char* name)
{
  const plat::file::Folder opened(folder);
  return opened.isOpen() && ownerLock(opened, name)->held();
}

// The size and the times of modification and of status change, in nanoseconds, of an open
// file: a rewrite in place changes at least the status change time, even when the writer
// restores the modification time. A change of status alone (a mode, an owner, a second name)
// changes that time too, and no content: it makes the index be built again, never a read fail.
struct FileStamp {
  int64_t size = -1;
  struct timespec modified = {};
  struct timespec changed = {};

  bool operator==(const FileStamp& other) const
  {
    return sameContentAs(other) && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
  // The size and the modification time: what a change of status alone leaves as it was.
  bool sameContentAs(const FileStamp& other) const
  {
    return size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

FileStamp stampOf(const IoHandler& file)
{
  FileStamp stamp;
  struct stat status;
  if (!file.status(status)) return stamp;
  stamp.size = static_cast<int64_t>(status.st_size);
  stamp.modified = status.st_mtim;
  stamp.changed = status.st_ctim;
  return stamp;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The process id that a working folder's name starts with ("zipstor_<hex pid>_..."); 0 when
// the name holds none.
pid_t makerOf(const std::string& name)
{
  const size_t start = std::strlen(kWorkDirPrefix);
  const size_t end = name.find('_', start);
  if (end == std::string::npos || end == start || end - start > 8) return 0;
  const std::string digits = name.substr(start, end - start);
  if (digits.find_first_not_of("0123456789abcdef") != std::string::npos) return 0;
  return static_cast<pid_t>(std::stoul(digits, nullptr, 16));
}

// Whether a process of that id runs (or may: an id that cannot be asked about counts as running).
bool processRuns(pid_t pid)
{
  if (pid <= 0) return true;
  return kill(pid, 0) == 0 || errno != ESRCH;
}

// Removes the working folders under `parent` that a storage of a process that no longer
// runs left behind: folders of this user whose maker process (its id begins the name) is
// gone and whose owner lock nobody holds. A folder being made holds its owner lock file
// unlocked for a moment, but its maker runs. A folder without an owner lock file stays; one
// that an older version left with its unnamed lock ("owner.lock.new") loses that file, then
// the folder, which stays when anything else is in it.
void removeAbandonedWorkDirs(const std::string& parent)
{
  for (const std::string& name : PAL::sortedFolderNames(parent)) {
    if (!startsWith(name, kWorkDirPrefix)) continue;
    const std::string folder = parent + "/" + name;
    struct stat status;
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid()) continue;
    if (processRuns(makerOf(name))) continue;
    const std::string lock = folder + "/" + kOwnerLock;
    if (lstat(lock.c_str(), &status) == 0) {
      if (S_ISREG(status.st_mode) && abandoned(folder, kOwnerLock)) removeFolderAndFiles(folder);
      continue;
    }
    const std::string fresh = folder + "/" + kOwnerLockNew;
    if (lstat(fresh.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || !abandoned(folder, kOwnerLockNew))
      continue;
    unlink(fresh.c_str());
    rmdir(folder.c_str());
  }
}

}  // namespace

const uint64_t ZipStorage::kDefaultMemberSizeLimit = std::numeric_limits<uint64_t>::max();

const wchar_t* const ZipStorage::kMarkerName = L"___zip_storage_7B5AFEE1-3548-4C93-A185-1F850C07DE4C";

class ZipStorage::Impl : public SupervisorOwner {
public:
  Impl()
      : storageHandle(new IoHandler()), archive(PAL::FilePath::kNameSpacePosix),
        work(PAL::FilePath::kNameSpacePosix), openFlags(0)
  {
  }

  const PAL::FilePath& archivePath() const override { return created.isEmpty() ? archive : created; }
  const PAL::FilePath& workDir() const override { return work; }
  uint64_t memberSizeLimit() const override { return sizeLimit; }
  void openArchiveMember(ArchiveReader& reader, const PAL::FilePath& memberPath) override;
  void requireArchiveMember(const PAL::FilePath& memberPath) override;

  bool isOpen() const { return storageHandle->isOpen(); }
  bool isReadOnly() const { return (openFlags & ReadOnly) != 0; }

  void open(const PAL::FilePath& path, int flags);
  void close(bool keepCreated);
  void commit(const PAL::SmartPtr<PAL::Progress>& progress);

  template <class Operation>
  auto withSupervisor(const std::wstring& name, Operation operation)
      -> decltype(operation(std::declval<StreamSupervisor&>()));

  void createWorkDir();
  PAL::FilePath markerPath() const;
  void removeAbandonedCommitFiles();

  PAL::Mutex mutex;
  std::unique_ptr<IoHandler> storageHandle;
  PAL::FilePath archive;
  // The new archive (the marker only) that a creating open made in the working folder for an
  // existing file; it stands for the archive, and the file keeps its old content, until the
  // first commit or the close puts it in place. Empty otherwise.
  PAL::FilePath created;
  PAL::FilePath work;
  int openFlags;
  std::unique_ptr<plat::file::LockFile> workLock;
  uint64_t sizeLimit = kDefaultMemberSizeLimit;
  std::map<std::wstring, PAL::SmartPtr<StreamSupervisor>> supervisors;
  // The entries of the archive that members are read from, by stored name, each with the
  // position of the last entry of that name; built by the first member operation that needs
  // it and dropped whenever that archive changes, so that a member opens without a walk
  // through the central directory.
  std::unordered_map<std::string, unz64_file_pos> memberIndex;
  bool indexed = false;
  // What the indexed file was when it was indexed: another program may rewrite it in place
  // (same inode) meanwhile, and the positions then point at other entries or at none.
  FileStamp indexedStamp;

private:
  void indexArchive();
  void forgetIndex();
  void openArchive(ArchiveReader& reader, bool checkedBefore);
  void requireArchiveAt(const PAL::FilePath& path, int line);
  [[noreturn]] void archiveGone(const PAL::FilePath& path, int errnum, int line);
  void writeNewArchive(int flags);
  void buildMarkerArchive(const PAL::FilePath& target);
  void collectChanges(std::set<std::string>& changed);
  void copyUnchanged(ArchiveWriter& writer, const std::set<std::string>& changed,
                     const PAL::SmartPtr<PAL::Progress>& parent);
  void copyChanged(ArchiveWriter& writer, const PAL::SmartPtr<PAL::Progress>& parent);
  void replaceArchive(const PAL::FilePath& built, const PAL::SmartPtr<PAL::Progress>& parent);
  void requireLock(int line);
  PAL::FilePath heldFilePath() const;
  void abandonOpen();
  [[noreturn]] void lockLost(int line);
  void removeWorkDir();
  void lockWorkDir();
  PAL::FilePath commitPath() const;
  PAL::FilePath workFile(const wchar_t* name) const;
  void putCreatedInPlace(const PAL::SmartPtr<PAL::Progress>& parent);
};

PAL::FilePath ZipStorage::Impl::markerPath() const
{
  return memberNameToPath(kMarkerName);
}

PAL::FilePath ZipStorage::Impl::workFile(const wchar_t* name) const
{
  PAL::FilePath path = work;
  path.append(name, PAL::FilePath::kNameSpacePosix);
  return path;
}

PAL::FilePath ZipStorage::Impl::commitPath() const
{
  return workFile(kCommitFile);
}

// ---- open and close ----

void ZipStorage::Impl::open(const PAL::FilePath& path, int flags)
{
  if (isOpen()) throw ZipError(ZipError::StorageAlreadyOpen, __LINE__, kSource);
  int fileFlags = 0;
  switch (flags) {
  case ReadWrite:
    fileFlags = O_RDWR;
    break;
  case ReadOnly:
    fileFlags = O_RDONLY;
    break;
  case Create:
    fileFlags = O_RDWR | O_CREAT;  // an existing archive is replaced whole, never cut
    break;
  case CreateNew:
    fileFlags = O_RDWR | O_CREAT | O_TRUNC | O_EXCL;
    break;
  default:
    throw ZipError(ZipError::InvalidArgument, __LINE__, kSource);
  }
  // A reader takes no lock: a commit that put a new archive at the path while it opened is met
  // as a path that names another file, and the file at the path now is opened instead.
  for (int attempt = 1;; ++attempt) {
    storageHandle->open(path, IoHandler::MainLock, fileFlags, kFilePermission);
    forgetIndex();
    openFlags = flags;
    archive = path;
    if (flags != ReadOnly) removeAbandonedCommitFiles();
    bool again = false;
    try {
      // An archive that cannot be read is refused now, not at the first member read or commit:
      // its end records and its whole directory are checked, and its entries indexed.
      if (flags != Create && flags != CreateNew) {
        indexArchive();
      } else {
        requireLock(__LINE__);
        writeNewArchive(flags);
      }
    } catch (const ZipError& error) {
      int errnum = 0;
      again = flags == ReadOnly && error.code() == ZipError::OpenFailed && attempt < kMostOpenAttempts &&
              !storageHandle->isNamedBy(path, &errnum) && errnum == 0;
      abandonOpen();
      if (!again) throw;
    } catch (...) {
      abandonOpen();
      throw;
    }
    if (!again) return;
  }
}

// Ends an open that failed; a creation that failed leaves nothing at the name.
void ZipStorage::Impl::abandonOpen()
{
  storageHandle->removeCreatedFile();
  try {
    close(false);
  } catch (const PAL::Exception&) {
    // The failure of the open is the one to report.
  }
}

// Writes an archive holding only the marker for the file just opened. A file that was empty
// (new) is written in place. For an existing file the new archive is built in the working
// folder and replaces the file only at the first commit or at the close, whole, through a
// temporary file and a rename: until then, and when that commit fails, the file keeps its
// old content.
void ZipStorage::Impl::writeNewArchive(int flags)
{
  const bool empty = storageHandle->seek(0, SEEK_END) == 0;
  if (flags == Create && !empty) {
    createWorkDir();
    buildMarkerArchive(workFile(kCreatedFile));
    created = workFile(kCreatedFile);
    return;
  }
  if (flags == Create) {
    static const char lead = 'P';
    storageHandle->seek(0, SEEK_SET);
    storageHandle->write(&lead, 1);
  }
  ArchiveWriter writer;
  writer.open(archive, ArchiveWriter::Create, IoHandler::MemberLock);
  // The writer reopened the path; nothing is written unless it is still the file locked.
  if (!writer.file().isSameFileAs(*storageHandle)) archiveGone(archive, 0, __LINE__);
  writer.openMember(markerPath(), 0);
  writer.closeMember();
  writer.close();
}

void ZipStorage::Impl::buildMarkerArchive(const PAL::FilePath& target)
{
  ArchiveWriter writer;
  writer.open(target, ArchiveWriter::Create, IoHandler::TempLock);
  writer.openMember(markerPath(), 0);
  writer.closeMember();
  writer.close();
}

// A new archive that no commit has put in place yet takes the file's place now, unless
// `keepCreated` is false (the creation is abandoned and the file keeps its old content). The
// storage closes also when that fails; the failure is reported afterwards.
void ZipStorage::Impl::close(bool keepCreated)
{
  if (!isOpen()) return;
  std::unique_ptr<ZipError> failure;
  if (keepCreated && !created.isEmpty()) {
    try {
      putCreatedInPlace(PAL::SmartPtr<PAL::Progress>());
    } catch (const ZipError& error) {
      failure.reset(new ZipError(error));
    }
  }
  created.clear();
  supervisors.clear();
  forgetIndex();
  removeWorkDir();
  archive.clear();
  openFlags = 0;
  storageHandle->close();
  if (failure) throw ZipError(*failure);
}

void ZipStorage::Impl::putCreatedInPlace(const PAL::SmartPtr<PAL::Progress>& parent)
{
  replaceArchive(created, parent);
  removeFile(created, true);
  created.clear();
  forgetIndex();
}

// ---- the archive file and its index ----

// The archive is opened by its path, so the path must still name the file that the storage
// holds open and locked: a file moved away and another put in its place (a backup restored,
// a synchronising program renaming its copy into place) is not this storage's archive, and
// neither its members nor its place are taken. Code 2, naming the path.
void ZipStorage::Impl::requireArchiveAt(const PAL::FilePath& path, int line)
{
  int errnum = 0;
  if (!storageHandle->isNamedBy(path, &errnum)) archiveGone(path, errnum, line);
}

void ZipStorage::Impl::archiveGone(const PAL::FilePath& path, int errnum, int line)
{
  if (errnum != 0)
    throw ZipError(ZipError::OpenFailed, path.text(), ZipError::ErrnoDetail, errnum,
                   L"the archive that was opened is no longer at this path", line, kSource);
  throw ZipError(ZipError::OpenFailed, path.text(), ZipError::NoDetail, 0,
                 L"another file has taken the place of the archive that was opened", line, kSource);
}

// Opens `reader` on the archive that members are read from: the archive file, which must be
// the file held (checked before and after the open), or the new archive of a creating open,
// which lies in the private working folder. A reader of a file that an open with every check
// read already (`checkedBefore`) skips the checks of its end record and directory.
void ZipStorage::Impl::openArchive(ArchiveReader& reader, bool checkedBefore)
{
  const bool ownFile = created.isEmpty();
  const PAL::FilePath held = ownFile ? heldFilePath() : PAL::FilePath(PAL::FilePath::kNameSpacePosix);
  if (ownFile && held.isEmpty()) requireArchiveAt(archive, __LINE__);
  const PAL::FilePath& source = held.isEmpty() ? archivePath() : held;
  if (checkedBefore)
    reader.reopen(source, IoHandler::MemberLock);
  else
    reader.open(source, 0, IoHandler::MemberLock);
  int code = ZipError::NoError;
  if (ownFile && !reader.file().isSameFileAs(*storageHandle)) code = ZipError::OpenFailed;
  // The file held changes only by commits, which drop the index, or by another program that
  // rewrites it in place: then the index no longer describes it and is built anew. The index
  // was checked against the whole stamp just before (indexArchive); a change of status alone
  // since (a sharing tool's chmod, a backup's hard link) is no rewrite.
  if (code == ZipError::NoError && checkedBefore && (!indexed || !stampOf(reader.file()).sameContentAs(indexedStamp)))
    code = ZipError::BadZipFile;
  if (code == ZipError::NoError) return;
  try {
    reader.close();
  } catch (const PAL::Exception&) {
    // The failure found is the one to report.
  }
  if (code == ZipError::OpenFailed) archiveGone(archive, 0, __LINE__);
  throw ZipError(code, __LINE__, kSource);
}

// A read-only storage, and a writable one that can never save (IoHandler::saveRefusal), reads
// the file it opened, through its own descriptor, whatever a commit of another storage put at
// the path since (a viewer goes on seeing the archive it opened); empty for a writable storage
// that saves, whose file is the one at the path, or where the system offers no name of a
// descriptor.
PAL::FilePath ZipStorage::Impl::heldFilePath() const
{
  if (!isReadOnly() && storageHandle->saveRefusal() == 0) return PAL::FilePath(PAL::FilePath::kNameSpacePosix);
  const std::string name = "/proc/self/fd/" + std::to_string(storageHandle->descriptor());
  struct stat named;
  struct stat opened;
  if (stat(name.c_str(), &named) != 0 || !storageHandle->status(opened) || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino)
    return PAL::FilePath(PAL::FilePath::kNameSpacePosix);
  return posixPath(name);
}

// Builds the index unless it describes the archive as it is now (the file held, or the new
// archive of a creating open, which lies in the private working folder).
void ZipStorage::Impl::indexArchive()
{
  if (indexed && created.isEmpty() && stampOf(*storageHandle) != indexedStamp) forgetIndex();
  if (indexed) return;
  memberIndex.clear();
  ArchiveReader reader;
  openArchive(reader, false);
  const FileStamp stamp = stampOf(reader.file());
  for (bool more = reader.first(); more; more = reader.next())
    memberIndex[reader.currentName()] = reader.currentPosition();
  reader.close();
  indexedStamp = stamp;
  indexed = true;
}

void ZipStorage::Impl::forgetIndex()
{
  memberIndex.clear();
  indexed = false;
  indexedStamp = FileStamp();
}

// Positions `reader` on the indexed entry of the member, after checking that the file is
// still the one indexed and that the entry there bears the member's name (opening the member
// checks its local header too). When either check fails, the index is built anew once; a
// file that still does not match is refused as bad (code 26), never read as another member.
void ZipStorage::Impl::openArchiveMember(ArchiveReader& reader, const PAL::FilePath& memberPath)
{
  const std::string name = pathToZipName(memberPath);
  for (int attempt = 1;; ++attempt) {
    indexArchive();
    const auto found = memberIndex.find(name);
    if (found == memberIndex.end()) throw ZipError(ZipError::MemberNotFound, __LINE__, kSource);
    int failure = ZipError::NoError;
    try {
      openArchive(reader, true);
      reader.moveTo(found->second);
      if (reader.currentName() == name) return;
      failure = ZipError::BadZipFile;
    } catch (const ZipError& error) {
      if (error.code() != ZipError::BadZipFile) throw;
      failure = error.code();
    }
    try {
      reader.close();
    } catch (const PAL::Exception&) {
      // The mismatch is what counts.
    }
    forgetIndex();
    if (attempt >= 2) throw ZipError(failure, __LINE__, kSource);
  }
}

void ZipStorage::Impl::requireArchiveMember(const PAL::FilePath& memberPath)
{
  indexArchive();
  if (memberIndex.count(pathToZipName(memberPath)) == 0)
    throw ZipError(ZipError::MemberNotFound, __LINE__, kSource);
}

// ---- working folder ----

void ZipStorage::Impl::createWorkDir()
{
  if (!work.isEmpty()) return;
  PAL::FilePath parent(PAL::FilePath::kNameSpacePosix);
  try {
    parent = PAL::FilePath::systemDirectory(true);
  } catch (const PAL::WindowsError& error) {
    throw ZipError(ZipError::CreateDirFailed, ZipError::SystemDetail, static_cast<int>(error.code()), __LINE__,
                   kSource);
  } catch (const PAL::Exception&) {
    throw ZipError(ZipError::CreateDirFailed, __LINE__, kSource);
  }
  removeAbandonedWorkDirs(nativePath(parent));
  for (int attempt = 1;; ++attempt) {
    // The readable part of the name tells whose folder it is; mkdtemp adds a random part
    // and creates the folder exclusively, readable by its owner only.
    const std::wstring name = L"zipstor_" + hex(static_cast<unsigned long long>(getpid())) + L"_" +
                              hex(static_cast<unsigned long long>(std::time(nullptr))) + L"_" +
                              hex(millisecondTicks()) + L"_" + hex(static_cast<unsigned>(attempt)) + L"_XXXXXX";
    PAL::FilePath candidate = parent;
    candidate.append(name, PAL::FilePath::kNameSpacePosix);
    std::string native = nativePath(candidate);
    if (mkdtemp(&native[0]) != nullptr) {
      work = posixPath(native);
      lockWorkDir();
      return;
    }
    const int errnum = errno;
    if (errnum != EEXIST || attempt >= kMaxWorkDirAttempts)
      throw ZipError(ZipError::CreateDirFailed, ZipError::ErrnoDetail, errnum, __LINE__, kSource);
  }
}

// Marks the new working folder as this storage's for as long as it lives: the storage holds
// the lock of the folder's permanent owner lock file, made in the new folder (a file that
// is already there is the same lock file), so that an owner lock that can be taken, in a
// folder whose maker has ended, tells a later storage that the folder's storage is gone
// (see removeAbandonedWorkDirs). A folder that cannot be marked is removed again: code 12.
void ZipStorage::Impl::lockWorkDir()
{
  const std::string folder = nativePath(work);
  const plat::file::Folder opened(folder);
  int errnum = opened.isOpen() ? 0 : errno;
  std::unique_ptr<plat::file::LockFile> lock;
  if (errnum == 0) {
    lock = ownerLock(opened, kOwnerLock);
    if (!lock->held()) errnum = lock->error();
  }
  if (errnum != 0) {
    lock.reset();
    removeFolderAndFiles(folder);
    work.clear();
    throw ZipError(ZipError::CreateDirFailed, ZipError::ErrnoDetail, errnum, __LINE__, kSource);
  }
  workLock = std::move(lock);
}

// Removes the working folder with whatever files are left in it, the owner lock last;
// errors are ignored. The folder is private to this storage and holds plain files only.
void ZipStorage::Impl::removeWorkDir()
{
  if (work.isEmpty()) return;
  removeFile(commitPath(), true);
  removeFolderAndFiles(nativePath(work));
  workLock.reset();
  work.clear();
}

// Removes the files that commits left beside the archive when their process ended before the
// rename: temporary files of the one save that no save holds locked and that bear its mark. The
// older forms of the archive's own name ("<name>.<pid>.<hex>.tmp", ".<name>.<hex>.tmp") are left
// alone: an older version that may still run holds no lock on them, and a user's file may have
// such a name. The files are looked up and removed in the folder held open, by plain names.
void ZipStorage::Impl::removeAbandonedCommitFiles()
{
  const plat::file::LockFile* lock = storageHandle->archiveLock();
  if (lock == nullptr || !storageHandle->holdsLock()) return;
  plat::file::FileSave::removeLeftovers(lock->folder());
}

// ---- members ----

template <class Operation>
auto ZipStorage::Impl::withSupervisor(const std::wstring& name, Operation operation)
    -> decltype(operation(std::declval<StreamSupervisor&>()))
{
  const auto found = supervisors.find(name);
  if (found != supervisors.end()) return operation(*found->second);
  if (name == kMarkerName) throw ZipError(ZipError::MemberNotFound, __LINE__, kSource);

  PAL::SmartPtr<StreamSupervisor> supervisor(new StreamSupervisor(name, *this));
  auto result = operation(*supervisor);
  if (!supervisors.emplace(name, supervisor).second)
    throw PAL::AssertFailure(L"Duplicate supervisor", __LINE__, kSource);
  return result;
}

// ---- commit ----

void ZipStorage::Impl::collectChanges(std::set<std::string>& changed)
{
  for (auto it = supervisors.begin(); it != supervisors.end();) {
    StreamSupervisor& supervisor = *it->second;
    if (supervisor.hasOpenStream()) throw ZipError(ZipError::StreamInUse, __LINE__, kSource);
    supervisor.dropFailedContent();
    if (!supervisor.isModified() && !supervisor.isDeleted()) {
      it = supervisors.erase(it);
      continue;
    }
    if (!changed.insert(pathToZipName(supervisor.memberPath())).second)
      throw PAL::AssertFailure(L"Duplicate stream", __LINE__, kSource);
    ++it;
  }
}

void ZipStorage::Impl::copyUnchanged(ArchiveWriter& writer, const std::set<std::string>& changed,
                                     const PAL::SmartPtr<PAL::Progress>& parent)
{
  const std::string marker = pathToZipName(markerPath());
  ArchiveReader reader;
  openArchive(reader, false);
  // The entries of a sound archive share no bytes, so what they hold adds up to no more than
  // the file. Entries that overlap would be copied again and again, to no end of disk space.
  const uint64_t fileSize = static_cast<uint64_t>(storageHandle->seek(0, SEEK_END));
  uint64_t copied = 0;
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, clampSteps(reader.memberCount()), 1));
  for (bool more = reader.first(); more; more = reader.next()) {
    const PAL::SmartPtr<MemberInfo> info = reader.currentInfo();
    const std::string name = pathToZipName(info->path());
    if (name != marker && changed.count(name) == 0) {
      const uint64_t size = info->record().compressed_size;
      if (size > fileSize - copied) throw ZipError(ZipError::BadZipFile, __LINE__, kSource);
      copied += size;
      writer.copyMember(reader);
    }
    node->step(1);
  }
  reader.close();
}

void ZipStorage::Impl::copyChanged(ArchiveWriter& writer, const PAL::SmartPtr<PAL::Progress>& parent)
{
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, clampSteps(supervisors.size()), 1));
  for (const auto& entry : supervisors) {
    StreamSupervisor& supervisor = *entry.second;
    if (!supervisor.isDeleted()) {
      ArchiveReader reader;
      reader.open(supervisor.tempPath(), 0, IoHandler::TempLock);
      reader.locate(supervisor.memberPath(), ArchiveReader::CaseSensitive);
      writer.copyMember(reader);
      reader.close();
    }
    node->step(1);
  }
}

// Nothing is saved without the archive's lock, held on the file at the archive's name: a
// writable storage holds it from its open (else the open failed), and this checks that it
// still does.
void ZipStorage::Impl::requireLock(int line)
{
  if (storageHandle->holdsLock() && storageHandle->archiveLock()->stillHeld()) return;
  if (storageHandle->saveRefusal() != 0)
    throw ZipError(ZipError::OpenFailed, archive.text(), ZipError::ErrnoDetail, storageHandle->saveRefusal(),
                   storageHandle->saveRefusal() == EROFS
                       ? L"it lies on a read-only medium or mount, where nothing is ever saved; it can be saved "
                         L"under another name; nothing was saved"
                   : storageHandle->saveRefusal() == EPERM
                       ? L"it belongs to another account and lies in a shared folder where only its owner may "
                         L"replace it, so it is never saved from this account (which holds no lock that keeps its "
                         L"owner out); it can be saved under another name; nothing was saved"
                       : L"this account may not write the folder it lies in, so it is never saved there (and holds "
                         L"no lock that keeps out those who can); it can be saved under another name; nothing was "
                         L"saved",
                   line, kSource);
  lockLost(line);
}

void ZipStorage::Impl::lockLost(int line)
{
  throw ZipError(ZipError::LockFailed, archive.text(), ZipError::NoDetail, 0,
                 L"the archive locked is no longer the file at this path (another program removed or replaced "
                 L"it); nothing was saved",
                 line, kSource);
}

// Puts the complete archive `built` in place of the archive file by the one save: its content
// is copied into a new file made beside the archive, in the folder and under the plain name
// that the storage locked (a symbolic link at the path was resolved then, so that the link
// keeps pointing at the archive), which is flushed and renamed over the archive, and the
// folder flushed. The new file is locked from its making; just before the rename the archive's
// lock is checked to hold the file at the name still (else code 6), and after it the storage's
// handle takes the new file and its lock over, so the name never stands without a holder. A
// failure before the rename leaves the old archive untouched, and the new file is removed.
void ZipStorage::Impl::replaceArchive(const PAL::FilePath& built, const PAL::SmartPtr<PAL::Progress>& parent)
{
  requireLock(__LINE__);
  const plat::file::LockFile& lock = *storageHandle->archiveLock();
  const plat::file::Folder folder = lock.folder().duplicate();
  plat::file::FileSave save(folder, lock.name(), 0600);
  if (!save.ok())
    throw ZipError(ZipError::OpenFailed, archive.text(), ZipError::ErrnoDetail, save.error(),
                   PAL::fileNameToWide("the new archive cannot be made beside it: " +
                                       plat::file::failureReason(save.error())),
                   __LINE__, kSource);

  IoHandler source;
  source.open(built, IoHandler::TempLock, O_RDONLY, 0600);
  const uint64_t size = static_cast<uint64_t>(source.seek(0, SEEK_END));
  source.seek(0, SEEK_SET);
  const uint64_t chunk = size < 1 ? 1 : std::min<uint64_t>(size, kCopyChunk);
  std::vector<unsigned char> buffer(static_cast<size_t>(chunk));
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(parent, clampSteps(size / chunk), 1));
  for (;;) {
    const size_t n = source.read(buffer.data(), buffer.size());
    if (n == 0) break;
    if (!save.write(buffer.data(), n)) throw ZipError(ZipError::WriteFailed, ZipError::ErrnoDetail, save.error(), __LINE__, kSource);
    node->step(1);
  }
  source.close();
  // The rename puts the new archive in the place of the file held, never of another.
  requireArchiveAt(archive, __LINE__);
  int kept = -1;
  if (!save.commit(&lock, &kept)) {
    if (save.error() == ESTALE) lockLost(__LINE__);
    if (save.error() == plat::file::FileSave::kAttributesNotKept)
      throw ZipError(ZipError::WriteFailed, archive.text(), ZipError::NoDetail, 0,
                     PAL::fileNameToWide(plat::file::failureReason(save.error()) + "; nothing was saved"), __LINE__,
                     kSource);
    throw ZipError(ZipError::WriteFailed, ZipError::ErrnoDetail, save.error(), __LINE__, kSource);
  }
  forgetIndex();
  const bool adopted = storageHandle->adoptArchive(kept);
  ::close(kept);
  if (!adopted) {
    // The new archive is in place, and the commit done; the handle keeps the replaced file,
    // and the next operation refuses it as no longer at the path.
  }
}

void ZipStorage::Impl::commit(const PAL::SmartPtr<PAL::Progress>& progress)
{
  if (!isOpen()) throw ZipError(ZipError::StorageNotOpen, __LINE__, kSource);
  if (isReadOnly()) throw ZipError(ZipError::OpenedReadOnly, __LINE__, kSource);

  std::set<std::string> changed;
  collectChanges(changed);
  if (changed.empty()) {
    if (!created.isEmpty()) putCreatedInPlace(progress);
    return;
  }
  if (supervisors.size() != changed.size())
    throw PAL::AssertFailure(L"Supervisor count mismatch", __LINE__, kSource);

  requireLock(__LINE__);
  PAL::SmartPtr<PAL::Progress> node(new PAL::Progress(progress, 3, 1));
  createWorkDir();
  {
    ArchiveWriter writer;
    writer.open(commitPath(), ArchiveWriter::Create, IoHandler::TempLock);
    writer.openMember(markerPath(), 0);
    writer.closeMember();
    // A new archive holds nothing but the marker to keep.
    if (created.isEmpty()) copyUnchanged(writer, changed, node);
    node->step(1);
    copyChanged(writer, node);
    writer.close();
    node->step(1);
  }
  replaceArchive(commitPath(), node);
  node->step(1);
  if (!created.isEmpty()) {
    removeFile(created, true);
    created.clear();
  }

  for (auto it = supervisors.begin(); it != supervisors.end();) {
    if (it->second->isDeleted()) {
      it = supervisors.erase(it);
      continue;
    }
    it->second->markCommitted();
    ++it;
  }
  removeFile(commitPath(), true);
}

// ---- ZipStorage ----

ZipStorage::ZipStorage() : m_impl(new Impl()) {}

ZipStorage::~ZipStorage()
{
  try {
    close();
  } catch (const PAL::Exception&) {
    // A destructor cannot report; the descriptor is released in any case.
  }
}

void ZipStorage::open(const PAL::FilePath& path, int flags)
{
  PAL::Mutex::ScopedLock lock(m_impl->mutex);
  m_impl->open(path, flags);
}

void ZipStorage::close()
{
  PAL::Mutex::ScopedLock lock(m_impl->mutex);
  m_impl->close(true);
}

void ZipStorage::abandon()
{
  PAL::Mutex::ScopedLock lock(m_impl->mutex);
  m_impl->close(false);
}

void ZipStorage::commit(const PAL::SmartPtr<PAL::Progress>& progress)
{
  PAL::Mutex::ScopedLock lock(m_impl->mutex);
  m_impl->commit(progress);
}

PAL::SmartPtr<StorageInStream> ZipStorage::openInStream(const std::wstring& name)
{
  PAL::Mutex::ScopedLock lock(m_impl->mutex);
  if (!m_impl->isOpen()) throw ZipError(ZipError::StorageNotOpen, __LINE__, kSource);
  return m_impl->withSupervisor(name, [](StreamSupervisor& supervisor) { return supervisor.openInStream(); });
}

PAL::SmartPtr<StorageOutStream> ZipStorage::openOutStream(const std::wstring& name, int level)
{
  PAL::Mutex::ScopedLock lock(m_impl->mutex);
  if (!m_impl->isOpen()) throw ZipError(ZipError::StorageNotOpen, __LINE__, kSource);
  if (m_impl->isReadOnly()) throw ZipError(ZipError::OpenedReadOnly, __LINE__, kSource);
  m_impl->createWorkDir();
  return m_impl->withSupervisor(
      name, [level](StreamSupervisor& supervisor) { return supervisor.openOutStream(level); });
}

void ZipStorage::deleteStream(const std::wstring& name)
{
  PAL::Mutex::ScopedLock lock(m_impl->mutex);
  if (!m_impl->isOpen()) throw ZipError(ZipError::StorageNotOpen, __LINE__, kSource);
  m_impl->withSupervisor(name, [](StreamSupervisor& supervisor) {
    supervisor.deleteMember();
    return true;
  });
}

bool ZipStorage::isOpen()
{
  PAL::Mutex::ScopedLock lock(m_impl->mutex);
  return m_impl->isOpen();
}

bool ZipStorage::isReadOnly()
{
  PAL::Mutex::ScopedLock lock(m_impl->mutex);
  return m_impl->isReadOnly();
}

void ZipStorage::setMemberSizeLimit(uint64_t bytes)
{
  PAL::Mutex::ScopedLock lock(m_impl->mutex);
  m_impl->sizeLimit = bytes;
}

uint64_t ZipStorage::memberSizeLimit()
{
  PAL::Mutex::ScopedLock lock(m_impl->mutex);
  return m_impl->sizeLimit;
}

PAL::FilePath ZipStorage::archivePath()
{
  PAL::Mutex::ScopedLock lock(m_impl->mutex);
  return m_impl->archive;
}

}  // namespace zipstor
