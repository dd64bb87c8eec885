#pragma once
// Opens the root storage of a compound file on disk, read-only: the stand-in for StgOpenStorageEx
// with STGM_READ.
//
// `path` is the file name in UTF-8 (callers holding a wide path convert it first). The whole
// structure that locates data (header, DIFAT, FAT, mini FAT, mini stream, directory tree) is read
// and checked here, so that later opens and reads rely on a consistent table. Throws
// StorageError with:
//   STG_E_FILENOTFOUND   the file does not exist (STG_E_PATHNOTFOUND: a folder of the path is
//                        not a folder); STG_E_ACCESSDENIED: not readable, or not a regular file
//   STG_E_INVALIDHEADER  not a compound file: wrong magic, byte order, version or sector sizes
//   STG_E_DOCFILECORRUPT the file is truncated or its tables are inconsistent: a sector chain
//                        that loops, ends early or points outside the file, a directory tree
//                        that reaches an entry twice, a size larger than the file
//   STG_E_READFAULT      the operating system failed a read

#include <memory>
#include <string>

#include "platform/storage/storage.h"

namespace storage {

std::unique_ptr<Storage> openStorageFile(const std::string& path);

}  // namespace storage
