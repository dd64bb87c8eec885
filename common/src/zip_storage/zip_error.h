#pragma once

#include <string>

#include "pal/exception.h"

namespace zipstor {

// The one failure of the zip storage and of its archive layer: a code from the table
// below, and optionally a detail (kind 1 a minizip/zlib result, kind 2 a C run-time errno,
// kind 3 an operating-system error code) and, for a failure that concerns one file, its path
// and a remark. The text is the code's text, followed, each when present, by ": " and the
// path in double quotes, ": " and the detail's text, and ": " and the remark.
class ZipError : public PAL::Exception {
public:
  enum Code {
    NoError = 0,
    InvalidArgument = 1,
    OpenFailed = 2,
    CloseFailed = 3,
    ReadFailed = 4,
    WriteFailed = 5,
    LockFailed = 6,
    UnlockFailed = 7,
    SeekFailed = 8,
    TellFailed = 9,
    TruncateFailed = 10,
    DeleteFailed = 11,
    CreateDirFailed = 12,
    RemoveDirFailed = 13,
    StorageNotOpen = 14,
    StorageAlreadyOpen = 15,
    ArchiveNotOpen = 16,
    ArchiveAlreadyOpen = 17,
    MemberNotFound = 18,
    MemberNotOpen = 19,
    MemberAlreadyOpen = 20,
    StreamNotOpen = 21,
    StreamInUse = 22,
    CrcCheckFailed = 23,
    OpenedReadOnly = 24,
    ZlibFault = 25,
    BadZipFile = 26,
    IllegalMemberName = 27,
    AssertFailed = 28,
    UnknownException = 29
  };

  enum Kind { NoDetail = 0, ZlibDetail = 1, ErrnoDetail = 2, SystemDetail = 3 };

  ZipError(int code, int32_t line, const char* sourceFile);
  ZipError(int code, int kind, int detail, int32_t line, const char* sourceFile);
  ZipError(int code, const std::wstring& path, int kind, int detail, const std::wstring& remark, int32_t line,
           const char* sourceFile);

  std::wstring text() const override;

  int code() const { return m_code; }
  int kind() const { return m_kind; }
  int detail() const { return m_detail; }
  // The detail when it is a minizip/zlib result (kind 1), else 0.
  int zlibError() const { return m_kind == ZlibDetail ? m_detail : 0; }
  // The detail when it is an errno value (kind 2), else 0.
  int errnoValue() const { return m_kind == ErrnoDetail ? m_detail : 0; }
  // The file the failure concerns; empty when the failure names none.
  const std::wstring& path() const { return m_path; }

  // The text of a code; "Unknown error <code>" for a code outside the table.
  static std::wstring message(int code);

private:
  std::wstring detailText() const;

  int m_code;
  int m_kind;
  int m_detail;
  std::wstring m_path;
  std::wstring m_remark;
};

}  // namespace zipstor
