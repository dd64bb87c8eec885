#pragma once
// ReplacementFile: writes a file that may already exist without ever losing the old one. The
// new content goes to a temporary file beside the target (same folder, so the rename cannot
// cross file systems); commit() gives it the old file's permission bits and renames it over
// the target in one step; destruction without commit removes the temporary file. A target that
// is a symbolic link is replaced where the link points, so the link itself stays.
//
// nextName() picks a fresh temporary name "<target>.<16 hex digits>.tmp" (for a retry after
// the caller's exclusive create found the name taken); commit() fails with PAL::SystemError.
// A target that is not valid UTF-16 fails at construction (PAL::StrCodeCvtError).

#include <string>

namespace raxoapi {

class ReplacementFile {
 public:
  explicit ReplacementFile(const std::wstring& target);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  const std::wstring& temporaryPath() const { return m_temporary; }
  void nextName();
  void commit();

 private:
  std::wstring m_target;
  std::string m_narrowTarget;
  std::wstring m_temporary;
  std::string m_narrowTemporary;
  bool m_committed = false;
};

}  // namespace raxoapi
