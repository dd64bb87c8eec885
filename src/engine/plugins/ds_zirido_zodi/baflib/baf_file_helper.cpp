/*
 * Resolves a path that may name a folder or a file, and reports the outcome as a status code.
 * CheckForReading asks GetPathStatus once for the given path and, for a folder, once more for the
 * file inside it. CheckForReadingOrThrow runs the same check and turns a non-zero code into an
 * exception.
 */
#include "baflib/baf_file_helper.h"

#include "aida/aida_file_exception.h"
#include "aida/std_file_helper.h"
#include "aida/text_helpers.h"

namespace ZDAL::AIDA::BAF {

namespace {

int ErrorCodeOf(int status)
{
  switch (status) {
  case kPathDirectory: return 123;
  case kPathMissing: return 120;
  // An unreadable file still yields 0; CheckForReading reports that state through its acquisition
  // flag.
  case kPathFile: case kPathUnreadable: case kPathReadOnly: return 0;
  default: return 124;
  }
}

std::string DirectoryPart(const std::string& path)
{
  std::string copy = path;
  std::string name;
  std::string directory = path;
  SplitPath(copy, name, directory);
  return directory;
}

}  // namespace

int CheckForReading(std::string& fullPath, std::string& directory, const std::string& fileName, bool& acquisition)
{
  // Set before the first check, so that a failure there still has a path for the exception.
  fullPath = directory;
  acquisition = false;
  const int directoryStatus = GetPathStatus(directory);
  if (directoryStatus == kPathMissing) return 120;
  if (directoryStatus == kPathDirectory) {
    fullPath = directory + "/" + fileName;
    const int status = GetPathStatus(fullPath);
    acquisition = status == kPathUnreadable;
    return ErrorCodeOf(status);
  }
  const int code = ErrorCodeOf(directoryStatus);
  acquisition = directoryStatus == kPathUnreadable;
  // Rewritten only on success; after a failure the caller's directory is unchanged.
  if (code == 0) directory = DirectoryPart(directory);
  return code;
}

bool CheckForReadingOrThrow(std::string& fullPath, std::string& directory, const std::string& fileName)
{
  bool acquisition = false;
  const int code = CheckForReading(fullPath, directory, fileName, acquisition);
  if (code != 0) throw CAIDAFileException(code, "BAFFileHelper", 69, fullPath, "CheckForReading failed");
  return acquisition;
}

}  // namespace ZDAL::AIDA::BAF
