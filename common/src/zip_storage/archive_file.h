#pragma once

#include <sys/types.h>

#include <minizip/ioapi.h>

#include "pal/file_path.h"
#include "zip_storage/io_handler.h"

namespace zipstor {

// The part that an archive reader and an archive writer share: the file handler that
// minizip works on through the seven file functions of a zlib_filefunc_def table, the
// settings prepared for minizip's next open, and the archive's state.
//
// The file functions never let an exception out: the error stays recorded in the
// handler's recorder and minizip sees a failure result (null, 0 or -1).
class ArchiveFile {
public:
  ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // Stores the settings of the next open ("Handle in use" while the file is open) and
  // discards any recorded error. `extraFlags` 4 adds exclusive creation.
  void prepare(const PAL::FilePath& path, int lockMode, int extraFlags, mode_t permission);

  IoHandler& io() { return m_io; }
  const IoHandler& io() const { return m_io; }
  zlib_filefunc_def* fileFunctions() { return &m_functions; }

  void* handle() const { return m_handle; }
  void setHandle(void* handle) { m_handle = handle; }
  bool isOpen() const { return m_handle != nullptr; }

  bool memberOpen = false;
  bool positioned = false;
  // While set, minizip's close leaves the file open, so that the writer can finish the
  // archive's end records after minizip has written its own; the writer closes it then.
  bool keepFileOpenOnClose = false;

  // The largest file position that minizip's 32-bit interface can be told: an archive may
  // not grow past it, and one that is larger cannot be read. A position past it fails with
  // code 5 (writing) or 4 (reading) and a remark that names the limit.
  static const int64_t kPositionLimit = 2147483647;
  // For tests only: a lower limit in place of kPositionLimit (0 restores it).
  static void setPositionLimitForTests(int64_t limit);
  static int64_t positionLimit();

private:
  static voidpf ZCALLBACK openFile(voidpf opaque, const char* name, int mode);
  static uLong ZCALLBACK readFile(voidpf opaque, voidpf stream, void* buffer, uLong size);
  static uLong ZCALLBACK writeFile(voidpf opaque, voidpf stream, const void* buffer, uLong size);
  static long ZCALLBACK tellFile(voidpf opaque, voidpf stream);
  static long ZCALLBACK seekFile(voidpf opaque, voidpf stream, uLong offset, int origin);
  static int ZCALLBACK closeFile(voidpf opaque, voidpf stream);
  static int ZCALLBACK testError(voidpf opaque, voidpf stream);

  IoHandler m_io;
  zlib_filefunc_def m_functions;
  PAL::FilePath m_path;
  int m_lockMode;
  int m_extraFlags;
  bool m_writing = false;
  mode_t m_permission;
  void* m_handle;
};

}  // namespace zipstor
