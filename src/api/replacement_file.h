#pragma once
// ReplacementFile: writes a file that may already exist without ever losing the old one, through
// the one save (platform/file/file_save.h). The new content goes to a temporary file made
// beside the target (same folder, so the rename cannot cross file systems), written by a stream
// that opens temporaryPath(); commit() gives it the old file's group and permission bits,
// flushes it, renames it over the target and flushes the folder; destruction without commit
// removes the temporary file. A target that is a symbolic link is replaced where the link
// points, so the link itself stays. A file name is bytes, UTF-8 or not.
//
// The constructor and commit() fail with PAL::SystemError: a target that is a folder, a pipe or
// anything else but a regular file (or nothing) is refused at once.

#include <string>

#include "platform/file/file_save.h"

namespace raxoapi {

class ReplacementFile {
 public:
  explicit ReplacementFile(const std::wstring& target);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  const std::wstring& temporaryPath() const { return m_temporary; }
  void commit();

 private:
  std::string m_resolved;  // the target, a link at it resolved
  plat::file::FileSave m_save;
  std::wstring m_temporary;
};

}  // namespace raxoapi
