/*
 * Translates between the storage's terms and those of the system and minizip: member names to
 * paths and entry names, file operations to system calls, and result codes to ZipError. Name
 * checks run in both directions and end in illegalName, whichever step refuses the name. The file
 * helpers share one pattern: convert the path to native bytes, make the call, and throw with errno
 * unless told to ignore failures.
 */
#include "zip_storage/utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pal/code_cvt.h"
#include "pal/utf8_lenient.h"
#include "pal/exception.h"
#include "zip_storage/archive_file.h"
#include "zip_storage/zip_error.h"

namespace zipstor {

namespace {

const char kSource[] = "utils";

// Marked noreturn because several functions end in a catch block that calls it and returns no
// value.
[[noreturn]] void illegalName(int line)
{
  throw ZipError(ZipError::IllegalMemberName, line, kSource);
}

bool isDotSegment(const std::wstring& segment)
{
  return segment == L"." || segment == L"..";
}

}  // namespace

PAL::FilePath memberNameToPath(const std::wstring& name)
{
  if (name.empty()) illegalName(__LINE__);
  // The explicit length 2 puts the NUL into the search set; built from the bare literal, the
  // string would end after the backslash.
  if (name.find_first_of(std::wstring(L"\\\0", 2)) != std::wstring::npos) illegalName(__LINE__);
  // Member names are the system's own: one with a blank, tab or line break at either end is
  // refused as ever, now that a path keeps those characters.
  const std::wstring edges = L" \t\r\n";
  if (edges.find(name.front()) != std::wstring::npos || edges.find(name.back()) != std::wstring::npos)
    illegalName(__LINE__);
  PAL::FilePath path(PAL::FilePath::kNameSpacePosix);
  try {
    path.assign(name, PAL::FilePath::kNameSpacePosix);
  } catch (const PAL::Exception&) {
    illegalName(__LINE__);
  }
  if (!path.isRelative() || path.segmentCount() != 1) illegalName(__LINE__);
  if (path.segment(0).empty() || isDotSegment(path.segment(0))) illegalName(__LINE__);
  // The name must be its own entry name, so that two names never share one entry or one
  // temporary file (" a", "a " and "a/" would all parse as "a").
  if (path.segment(0) != name) illegalName(__LINE__);
  // The result is dropped; the call is made because it throws when the name has no narrow form.
  // The failure thus shows when the name is given, not later when the entry is written.
  pathToZipName(path);  // the archive stores narrow entry names
  return path;
}

std::string pathToZipName(const PAL::FilePath& path)
{
  if (path.isEmpty() || !path.isRelative()) illegalName(__LINE__);
  if (path.nameSpace() != PAL::FilePath::kNameSpacePosix) illegalName(__LINE__);
  try {
    return PAL::narrow(path.text(), std::locale::classic());
  } catch (const PAL::Exception&) {
    illegalName(__LINE__);
  }
}

PAL::FilePath zipNameToPath(const std::string& name)
{
  if (name.empty()) illegalName(__LINE__);
  std::wstring wide;
  try {
    wide = PAL::widen(name, std::locale::classic());
  } catch (const PAL::Exception&) {
    illegalName(__LINE__);
  }
  // Tested on the raw text, before parsing as a path. A name such as "C:x" is refused here.
  if (wide.find_first_of(L"\\:") != std::wstring::npos) illegalName(__LINE__);
  PAL::FilePath path(PAL::FilePath::kNameSpacePosix);
  try {
    path.assign(wide, PAL::FilePath::kNameSpacePosix);
  } catch (const PAL::Exception&) {
    illegalName(__LINE__);
  }
  if (path.isEmpty() || !path.isRelative()) illegalName(__LINE__);
  // Entry names may have several segments, unlike member names, so each one is checked: a ".."
  // after a harmless first segment is refused too.
  for (size_t i = 0; i < path.segmentCount(); ++i) {
    if (path.segment(i).empty() || isDotSegment(path.segment(i))) illegalName(__LINE__);
  }
  return path;
}

std::string nativePath(const PAL::FilePath& path)
{
  return PAL::fileNameToBytes(path.text());
}

void makeDirectory(const PAL::FilePath& path)
{
  // Mode 0700 gives access to the owner alone. A folder that already exists makes mkdir fail, so
  // it is an error here and not reused.
  if (mkdir(nativePath(path).c_str(), 0700) != 0)
    throw ZipError(ZipError::CreateDirFailed, ZipError::ErrnoDetail, errno, __LINE__, kSource);
}

void removeDirectory(const PAL::FilePath& path, bool ignoreErrors)
{
  // The removal is attempted before ignoreErrors is looked at, so the flag hides the failure but
  // does not skip the work.
  if (rmdir(nativePath(path).c_str()) == 0 || ignoreErrors) return;
  throw ZipError(ZipError::RemoveDirFailed, ZipError::ErrnoDetail, errno, __LINE__, kSource);
}

void removeFile(const PAL::FilePath& path, bool ignoreErrors)
{
  if (unlink(nativePath(path).c_str()) == 0 || ignoreErrors) return;
  throw ZipError(ZipError::DeleteFailed, ZipError::ErrnoDetail, errno, __LINE__, kSource);
}

void raiseMinizipError(int result, ArchiveFile& archive, int line, const char* sourceFile)
{
  // For -1, minizip's sign of an input or output error, the recorder may hold the exact cause,
  // which is preferred over the bare number. Other results carry no recorded cause: -102, for
  // example, becomes code 25 with detail -102.
  switch (result) {
  case -1:
    if (archive.io().recorder().hasError()) archive.io().recorder().rethrow();
    throw ZipError(ZipError::ZlibFault, ZipError::ZlibDetail, -1, line, sourceFile);
  case -103:
    throw ZipError(ZipError::BadZipFile, line, sourceFile);
  case -105:
    throw ZipError(ZipError::CrcCheckFailed, line, sourceFile);
  default:
    throw ZipError(ZipError::ZlibFault, ZipError::ZlibDetail, result, line, sourceFile);
  }
}

}  // namespace zipstor
