/*
 * Gives error codes their message text and maps errno values to such codes. An errno with a close
 * Win32 counterpart becomes that code and takes its text from a fixed table; any other is packed
 * into a code marked with kErrnoCodeBit, which systemMessageText unpacks again to ask the C
 * library. The tables are constant, so lookups share no changing state.
 */
#include "platform/win/system_messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace win {
namespace {

// One row of the message table. The lookup is a binary search, so a new row must go in at its
// place by code; out of order, it or its neighbours may not be found. Texts must be ASCII, as they
// are widened byte by byte, and an insert such as %1 is returned as it stands.
struct SystemText {
  uint32_t code;
  const char* text;
};

// Sorted by code.
constexpr SystemText kSystemTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough memory resources are available to complete this operation."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {38, "Reached the end of the file."},
    {50, "The request is not supported."},
    {53, "The network path was not found."},
    {67, "The network name cannot be found."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {112, "There is not enough space on the disk."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {288, "Attempt to release mutex not owned by caller."},
    {1015, "The registry is corrupted. The structure of one of the files containing registry data is corrupted, "
           "or the system's memory image of the file is corrupted, or the file could not be recovered because the "
           "alternate copy or log was absent or corrupted."},
    {1016, "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or "
           "write out, or flush, one of the files that contain the system's image of the registry."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1117, "The request could not be performed because of an I/O device error."},
    {1168, "Element not found."},
    {1222, "The network is not present or not started."},
    {1450, "Insufficient system resources exist to complete the requested service."},
    {1460, "This operation returned because the timeout period expired."},
    {1630, "Data of this type is not supported."},
    {2250, "This network connection does not exist."},
};

// Pairs an errno with the Win32 code that stands for it. Several errno values may share a code, as
// EACCES, EPERM and EISDIR share 5, so the mapping cannot be reversed.
struct ErrnoCode {
  int errnum;
  uint32_t code;
};

// Searched from the front, so order does not matter here. Each code used has a row in
// kSystemTexts; keep it so when adding entries, or systemMessageText will return false for a
// mapped errno.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, 2},   {ENOTDIR, 3},  {EMFILE, 4},     {ENFILE, 4},        {EACCES, 5},
    {EPERM, 5},    {EISDIR, 5},   {EBADF, 6},      {ENOMEM, 8},        {EBUSY, 32},
    {ENOSYS, 50},  {EOPNOTSUPP, 50}, {EEXIST, 183}, {EINVAL, 87},      {ENOSPC, 112},
    {ENAMETOOLONG, 206}, {ENOTEMPTY, 145}, {EIO, 1117}, {EAGAIN, 1450}, {ETIMEDOUT, 1460},
};

std::wstring widenAscii(const char* text)
{
  std::wstring wide;
  // Going through unsigned char prevents sign extension when widening.
  for (const char* p = text; *p != '\0'; ++p) wide.push_back(static_cast<unsigned char>(*p));
  return wide;
}

// The C library's text of an errno value; printable ASCII kept, anything else as '?'.
std::wstring errnoText(int errnum)
{
  char buffer[256] = {};
  // This is the GNU form of strerror_r, which returns the text and may leave `buffer` unused, so
  // the returned pointer is the one to read.
  const char* text = strerror_r(errnum, buffer, sizeof buffer);
  std::wstring wide;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Works on bytes, not characters: a two-byte UTF-8 letter from a localised message becomes two
    // question marks.
    wide.push_back(c < 0x80 ? c : L'?');
  }
  return wide;
}

}  // namespace

bool systemMessageText(uint32_t code, std::wstring& text)
{
  // All 16 upper bits must match, not just the marker bit, so a code with further high bits set
  // goes on to the table and finds nothing there.
  if ((code & 0xFFFF0000u) == kErrnoCodeBit) {
    text = errnoText(static_cast<int>(code & 0xFFFFu));
    return true;
  }
  const auto* end = std::end(kSystemTexts);
  const auto* found = std::lower_bound(std::begin(kSystemTexts), end, code,
                                       [](const SystemText& e, uint32_t c) { return e.code < c; });
  // lower_bound gives the first row not below `code`, which may be the next higher one: 7 lands on
  // the row of 8 and is rejected here. `text` is not changed in that case.
  if (found == end || found->code != code) return false;
  text = widenAscii(found->text);
  return true;
}

uint32_t errorFromErrno(int errnum)
{
  for (const ErrnoCode& entry : kErrnoCodes) {
    if (entry.errnum == errnum) return entry.code;
  }
  // Keeps the low 16 bits so that systemMessageText can recover the errno: 40 becomes 0x20000028
  // and is read back as 40. Zero has no table entry either and gives 0x20000000, not
  // kErrorSuccess, so pass only the errno of a failure.
  return kErrnoCodeBit | (static_cast<uint32_t>(errnum) & 0xFFFFu);
}

}  // namespace win
