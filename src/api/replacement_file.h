#pragma once
// ReplacementFile: writes a file that may already exist without ever losing the old one, through
// the one save (platform/file/file_save.h). The new content is written by the save itself into
// its temporary file beside the target (same folder, so the rename cannot cross file systems),
// which stays locked from its making until after the rename; commit() gives it the old file's
// group and permission bits, flushes it, renames it over the target and flushes the folder, and
// then removes what saves of that folder cut short left (FileSave::removeLeftovers);
// destruction without commit removes the temporary file. A target that is the operator's own
// symbolic link (save_place.h) is replaced where the link points, so the link itself stays;
// another account's link there is refused, and nothing is written where it leads. A file name is
// bytes, UTF-8 or not.
//
// The constructor and commit() fail with PAL::SystemError: a target that is a folder, a pipe,
// another account's link or anything else but a regular file (or nothing) is refused at once.
// write() fails as a write through a file stream does (PAL::AppError 0x8004042D, message
// 0xC801002F with the system's text and the HRESULT of the error).

#include <string>

#include "platform/file/file_save.h"

namespace raxoapi {

class ReplacementFile {
 public:
  explicit ReplacementFile(const std::wstring& target);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Appends `bytes` to the new content.
  void write(const std::string& bytes);
  void commit();

 private:
  plat::file::FileSave m_save;
};

}  // namespace raxoapi
