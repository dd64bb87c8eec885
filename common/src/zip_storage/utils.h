#pragma once

#include <string>

#include "pal/file_path.h"

namespace zipstor {

class ArchiveFile;

// Member names, paths and narrow entry names. Every failure is ZipError 27.

// A caller's member name as a "/"-separated (namespace 2) path. The name must not be
// empty, must parse (after trimming blanks, TAB, CR and LF) into a relative path of
// exactly one segment equal to the name itself (so no blanks around it and no trailing
// "/"), must not contain "\" or NUL and must not be "." or "..".
PAL::FilePath memberNameToPath(const std::wstring& name);

// The narrow entry name of a member path: the path must not be empty, must be relative and
// in namespace 2; its text is converted to narrow characters.
std::string pathToZipName(const PAL::FilePath& path);

// The path of a narrow entry name read from an archive. Names that could reach outside a
// folder they were extracted to are refused: absolute names, names with a "." or ".."
// segment or an empty segment inside, names with a backslash or a drive colon.
PAL::FilePath zipNameToPath(const std::string& name);

// The text of a local path as the operating system takes it (UTF-8).
std::string nativePath(const PAL::FilePath& path);

// Creates a folder readable only by its owner (code 12).
void makeDirectory(const PAL::FilePath& path);
// Removes an empty folder (code 13), or tries to and ignores every failure.
void removeDirectory(const PAL::FilePath& path, bool ignoreErrors);
// Removes a file (code 11), or tries to and ignores every failure.
void removeFile(const PAL::FilePath& path, bool ignoreErrors);

// Turns a failing minizip result into an exception: -1 rethrows the archive's recorded
// error (code 25, kind 1, detail -1 when none is recorded); -103 code 26; -105 code 23;
// any other result code 25 with the result as detail.
[[noreturn]] void raiseMinizipError(int result, ArchiveFile& archive, int line, const char* sourceFile);

}  // namespace zipstor
