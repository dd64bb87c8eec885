#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pv_errs.h"

namespace halvorn {

// File-system services around the search server's files: existence, folders, modification
// times, listing a folder by pattern, cutting the last folder off a path and finding the
// main configuration file. Failures are reported as false or 0, and recorded only where an
// error list is handed in.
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

 private:
  bool startListing();

  std::vector<std::string> listing_;  // names of the open listing, sorted
  std::size_t nextEntry_ = 0;
  bool listingOpen_ = false;
  std::string pattern_;
  std::string folder_;
};

}  // namespace halvorn
