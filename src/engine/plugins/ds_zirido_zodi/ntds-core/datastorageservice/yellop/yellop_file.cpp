/*
 * Reads bytes at given positions through a descriptor that may come and go between calls. ReadData
 * opens the file if need be, takes short reads from m_window and longer ones from pread, and moves
 * the caller's position past what it got. CloseFile notes the file's state in m_cachedState, and
 * the next open compares with it through WasChangedWithoutUs. Nested calls take the container's
 * lock again, so it must be recursive; ReadAt and ReadThroughWindow take none and rely on ReadData
 * holding it.
 */
#include "ntds-core/datastorageservice/yellop/yellop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "ntds-core/datastorageservice/structs/dss_exception.h"
#include "ntds-core/datastorageservice/structs/file_error.h"
#include "ntds-core/datastorageservice/structs/function_proxy.h"
#include "ntds-core/datastorageservice/structs/mfc_exception.h"
#include "ntds-core/datastorageservice/yellop/yellop_clock.h"
#include "ntds-core/datastorageservice/yellop/yellop_registry.h"

// The container's file: opened on demand within the registry's limit on open files, read
// through a small window for short reads, and watched for changes made by others while closed.

namespace Yellop {

using namespace ZDAL::ZFL::GENERIC;
using namespace registry_detail;

uint64_t CYellop::FileSize()
{
  const Lock lock = Locked();
  struct stat info {};
  // A failed stat counts as size 0, so Holds then refuses any range that is not empty.
  if (m_fd >= 0 ? ::fstat(m_fd, &info) != 0 : ::stat(m_filePath.c_str(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

bool CYellop::Holds(uint64_t position, uint64_t count)
{
  const Lock lock = Locked();
  // Subtracting avoids a sum that could wrap. With 100 bytes seen, 20 bytes at 90 do not fit in
  // the 10 left, so the size is asked for again in case the file has grown.
  if (position <= m_sizeSeen && count <= m_sizeSeen - position) return true;
  m_sizeSeen = FileSize();
  return position <= m_sizeSeen && count <= m_sizeSeen - position;
}

void CYellop::OpenFile(bool checkChanges)
{
  const Lock lock = Locked();
  if (m_fd >= 0) return;
  // This has to come before the open, since WasChangedWithoutUs compares nothing while a
  // descriptor is held.
  if (checkChanges && WasChangedWithoutUs()) throw CDSSException(kErrorFileChanged, m_path);
  Registry& reg = registry();
  const std::lock_guard<std::recursive_mutex> guard(reg.lock);
  if (reg.openFiles > kMaxOpenFiles) {
    const int before = reg.openFiles;
    ClearOldest();
    // Only containers that nobody is using right now are looked at (see ClearOldest).
    CYellop* oldest = nullptr;
    std::vector<Lock> idle;
    for (CYellop* place : reg.places) {
      if (place == nullptr || place == this) continue;
      // Waiting here could deadlock with a thread that holds that container and wants the
      // registry's lock.
      Lock busy(place->m_lock, std::try_to_lock);
      if (!busy.owns_lock()) continue;
      if (place->IsFileOpen() && (oldest == nullptr || place->m_lastAccess < oldest->m_lastAccess)) oldest = place;
      // Keeping the locks until the block ends stops another thread from starting to use the
      // chosen container before it is closed.
      idle.push_back(std::move(busy));
    }
    // The least recently used file is closed only if ClearOldest gave none back.
    if (reg.openFiles >= before && oldest != nullptr) oldest->CloseFile();
  }
  const int fd = ::open(m_filePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const CFileError error(m_filePath, errno);
    throw CMFCException(&error);
  }
  m_fd = fd;
  m_window.clear();  // what was read before the file was given back may have changed since
  m_lastAccess = YellopClock::Now();
  ++reg.openFiles;
}

void CYellop::CloseFile()
{
  const Lock lock = Locked();
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
  {
    Registry& reg = registry();
    const std::lock_guard<std::recursive_mutex> guard(reg.lock);
    --reg.openFiles;
  }
  try {
    // Taken after the close as the baseline for the next open; a CFileError leaves the earlier
    // state in place.
    m_cachedState = FileState(m_filePath);
  } catch (const CFileError& error) {
    FunctionProxy::ReportError("CYellop::CloseFile: MFC-Exception while stat file " + m_path + ": " + error.what());
  } catch (...) {
    m_cachedState = FileState();
  }
}

bool CYellop::WasChangedWithoutUs()
{
  static const std::string kWho = "CYellop::WasChangedWithoutUs";
  const Lock lock = Locked();
  if (m_fd >= 0) return false;
  if (!IsExistingFile(m_filePath)) {
    m_cachedState = FileState();
    FunctionProxy::ReportInfo(kWho + ": " + m_path + " does not exist - clearing cache-entry - returning true");
    return true;
  }
  try {
    const FileState current(m_filePath);
    // With no valid state to compare, the present one becomes the baseline and the file counts as
    // unchanged.
    if (!m_cachedState.IsValid()) {
      m_cachedState = current;
      return false;
    }
    // On a difference the old state is kept, so later checks report the change again.
    if (current == m_cachedState) return false;
    FunctionProxy::ReportError(kWho + ": File " + m_path + " was changed. Should be: " + m_cachedState.ToString() +
                               "is:        " + current.ToString());
    return true;
  } catch (const CFileError& error) {
    FunctionProxy::ReportError(kWho + ": Error " + error.what() + " while stating file " + m_path + ".");
    return !IsExistingFile(m_filePath);
  } catch (const std::exception& error) {
    FunctionProxy::ReportError(kWho + ": MFC-Exception stating file " + m_path + ": " + error.what());
    return true;
  }
}

uint32_t CYellop::ReadAt(uint64_t position, uint8_t* target, uint32_t count)
{
  uint32_t done = 0;
  // pread may deliver less than asked, so the loop goes on until the count is met or the file
  // ends; only the end of the file gives a short result.
  while (done < count) {
    const ssize_t got = ::pread(m_fd, target + done, count - done, static_cast<off_t>(position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const CFileError error(m_filePath, errno);
      throw CMFCException(&error);
    }
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
}

uint32_t CYellop::ReadThroughWindow(uint64_t position, uint8_t* target, uint32_t count)
{
  // A window of 100 bytes from 1000 serves 40 bytes at 1050 but not at 1070, where only 30 are
  // left.
  const bool inside = position >= m_windowStart && position - m_windowStart <= m_window.size() &&
                      count <= m_window.size() - (position - m_windowStart);
  if (!inside) {
    m_window.resize(kReadWindowSize);
    // Cutting the window to what was read keeps its size true near the end of the file.
    m_window.resize(ReadAt(position, m_window.data(), kReadWindowSize));
    m_windowStart = position;
  }
  const uint64_t offset = position - m_windowStart;
  const auto available = static_cast<uint32_t>(std::min<uint64_t>(count, m_window.size() - offset));
  if (available > 0) std::memcpy(target, m_window.data() + offset, available);
  return available;
}

bool CYellop::ReadData(uint64_t& position, void* buffer, uint32_t count)
{
  const Lock lock = Locked();
  OpenFile(true);
  auto* target = static_cast<uint8_t*>(buffer);
  const uint32_t done = count <= kReadWindowSize / 4 ? ReadThroughWindow(position, target, count) : ReadAt(position, target, count);
  // The position advances even on a short read, which returns false; a failing read throws
  // instead.
  position += done;
  m_position = position;
  m_lastAccess = YellopClock::Now();
  return done == count;
}

bool CYellop::ReadData(uint64_t& position, uint8_t* first, uint32_t firstCount, uint8_t* second, uint32_t secondCount)
{
  const Lock lock = Locked();
  if (uint64_t{firstCount} + secondCount <= kReadWindowSize / 4)
    return ReadData(position, first, firstCount) && ReadData(position, second, secondCount);
  OpenFile(true);
  iovec parts[2] = {{first, firstCount}, {second, secondCount}};
  ssize_t got = 0;
  do {
    got = ::preadv(m_fd, parts, 2, static_cast<off_t>(position));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const CFileError error(m_filePath, errno);
    throw CMFCException(&error);
  }
  // A short read goes on part by part.
  const uint64_t done = static_cast<uint64_t>(got);
  if (done < firstCount) {
    position += done;
    return ReadData(position, first + done, firstCount - static_cast<uint32_t>(done)) && ReadData(position, second, secondCount);
  }
  // With parts of 48 and 1000 bytes, 30 bytes read leave 18 of the first part and all of the
  // second, handled above; 548 read leave 500 of the second. A full read asks for 0 more and
  // returns true.
  const uint64_t inSecond = done - firstCount;
  position += done;
  return ReadData(position, second + inSecond, secondCount - static_cast<uint32_t>(inSecond));
}

}  // namespace Yellop
