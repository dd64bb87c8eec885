#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/pv_errs.h"

namespace halvorn {

// File-system services around the search server's files: existence, folders, modification
// times, listing a folder by pattern, cutting the last folder off a path and finding the
// main configuration file. Failures are reported as false or 0, and recorded only where an
// error list is handed in.
class pv_parvexoptions;

// Result of pv_fileutilities::setAccessRights: the last step that failed.
enum err_sar : int32_t {
  SAR_SUCCESS = 0,             // every step succeeded
  SAR_CHMOD = 1,               // making the object readable and writable failed
  SAR_GET_ACCESS_LIST = 2,     // reading the object's access (owner and mode) failed
  SAR_BUILD_ACCESS_LIST = 3,   // the server's user group is not known to the system
  SAR_SET_ACCESS_LIST = 4,     // giving the object to the group with its rights failed
};

class pv_fileutilities {
 public:
  pv_fileutilities();
  pv_fileutilities(const pv_fileutilities& other);
  pv_fileutilities& operator=(const pv_fileutilities& other);
  ~pv_fileutilities();

  // True when the file system reports `path`; a bare drive ("C:") is tested as "C:/".
  static bool doesFileExist(const char* path);
  bool isDirectory(const char* path);
  // Seconds since 1 January 1970 UTC of the file's last modification; 0 on failure, with
  // 258 recorded (path and the operating system's text) when `errs` is given.
  static int32_t getLastModificationTime(const char* path, pv_errs* errs);

  // Listing: findOpen stores folder and pattern (always true); each findNext gives the next
  // name (file name only, "." and ".." included when they match) in name order, false when
  // there is none; findClose ends the listing. Patterns use "*" and "?", matched without
  // regard to letter case; "*.*" matches every name.
  bool findOpen(std::string folder, std::string pattern);
  bool findNext(std::string& name);
  void findClose();

  // The part of `path` before its last "/" or "\"; empty when it has neither.
  static std::string stripLastFolder(std::string path);

  // `path` when that file exists; with no path, "../config/parvex.dat" or else
  // "/inetpub/parvex/config/parvex.dat" when one exists. Tries again until `timeout` seconds
  // have passed (at least once); then records 1537 (when `errs` is given) and returns "".
  static std::string findParvexDat(const char* path, pv_errs* errs, int timeout);

  // Grants the server's user group (Options "NTIUserGroup") full access to `path`. On this
  // platform access lists are the owner, group and mode bits: the object is made readable and
  // writable by its owner (step 1), its group becomes the user group, which gets read, write
  // and (for folders) search rights, and a folder gets the set-group-id bit so that what is
  // created in it inherits the group. Without access-control lists a second group cannot be
  // granted alongside, so the monitor group ("NTMonitorGroup") is not applied. A
  // `fileObject` of false (a named kernel object) has nothing to change here: only step 1
  // runs. An empty user group name leaves the group as it is. The second and third arguments
  // are not used. Records nothing: the result names the last failing step and
  // getSARExtendedErrorCode the errno of the last failing call (0 when none failed).
  err_sar setAccessRights(const char* path, bool, bool, bool fileObject, const pv_parvexoptions& options);
  uint32_t getSARExtendedErrorCode() const;

 private:
  bool startListing();

  std::vector<std::string> listing_;  // names of the open listing, sorted
  std::size_t nextEntry_ = 0;
  bool listingOpen_ = false;
  std::string pattern_;
  std::string folder_;
  uint32_t extendedErrorCode_ = 0;
};

}  // namespace halvorn
