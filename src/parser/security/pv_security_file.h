#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "core/pv_open_config_file.h"
#include "xml/pv_xml_element.h"

namespace halvorn {

class pv_errs;
class pv_security_lock;
class pv_xml_dom_helper;

// What the four security files and the session files share: one namespace with the prefix
// "mss", validated on every read against "../config/parvex_security_1_0.xsd".
namespace pv_security_file {

extern const char* const kNamespace;
// The mode of a new user, group, session or log file: they hold password digests and session
// ids, so only their owner may read them. A file that exists keeps its mode.
constexpr mode_t kPrivateFileMode = 0600;
// The namespace, a blank and the schema's path: written as xsi:schemaLocation and handed to
// the parser on every read.
extern const char* const kSchemaLocation;

// The user and group files, whose owner, group and permissions the files that the store makes
// beside them (lock, session files, log) follow.
extern const char* const kUserFile;
extern const char* const kGroupFile;
// The lock file of the store (pv_security_lock).
extern const char* const kLockFile;
// The folder of the security log, and the log that a name outside it is replaced by.
extern const char* const kLogsFolder;
extern const char* const kDefaultLogFile;

// The owner, group and read/write permission bits that a file of the store is to carry: those
// of the first of `files` that exists (owner-only, 0600, while none does).
struct file_access {
  bool fromFile = false;  // false: none of the files exists; the file is private
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = kPrivateFileMode;
};
file_access accessOf(const std::vector<std::string>& files);
// The access of the file of status `status`.
file_access accessOf(const struct stat& status);
// The access of the store: its user file, else its group file.
file_access storeAccess();
// Gives the open file `fd`, which the caller has just made, `wanted`, as far as this process
// may: the owner only when it may give files away, the group only when it belongs to it, the
// mode only as the file's owner. Without a store file there is nothing to follow: the file
// keeps the mode it was made with. A file that the caller did not make is never handed here:
// whoever may write the store's folders could have put a link to any file in its place.
void follow(int fd, const file_access& wanted);

// How a file of the store is saved (by the one save): at the place of pv_save_place.h (a link
// of this account or of root, an operator's in the store's folder, is followed and the file it
// leads to replaced; another account's link is refused with 272, naming its owner), and only
// over a regular file (a second name of it, a backup made with hard links, keeps the old
// content). A file replaced keeps its owner (to the superuser), group and mode; a new file gets
// `newFileMode`, or with `takeStoreAccess` the store's owner, group and mode (a session file).
// The rename is made only while every lock of `lock` (the store's, with those beside the files
// its links reach, or the session's; held by the caller until the save is done) still holds its
// lock file, checked just before it.
pv_save_rules storeFileSave(mode_t newFileMode, const pv_security_lock& lock, bool takeStoreAccess = false);

// Keeps in `errs` the entries of a failed save's own list: why the file could not be written
// (256: cannot be opened, with the operating system's text; 272: refused, with the reason) and
// the XML layer's reason (a text it could not write, 2049), so that the failure is told.
void keepFileErrors(pv_errs& errs, const pv_errs& saveErrors);

// Whether `fileName` may be the security log: a plain file name in the logs folder (the same
// folder, however named). The empty name (no log) is taken too.
bool isLogFileName(const std::string& fileName);

// Points `errs` at the security log `fileName` with `level`. The logs folder is opened here,
// once, and the name's folder part compared with it on the two descriptors; every line is
// then written in that folder by the log's plain name (pv_errs::setLoggingFileIn), so a folder
// part swapped for a link afterwards leads nowhere else, and nothing outside the logs folder is
// ever made or changed. A new log is private while the store has no file, and takes the
// store's owner, group and mode otherwise (through its descriptor); a log that is there keeps
// its own. A name outside the logs folder is not taken: the log is then kDefaultLogFile, and
// 273 is recorded.
void logTo(pv_errs& errs, const std::string& fileName, int level);

// Creates the document `rootName` (given without prefix) with the shared root attributes and
// version "1"/"0"; the root, null on failure.
pv_xml_element createDocument(pv_xml_dom_helper& helper, const char* rootName);

// The text of the first child `name` of `element`; false, with 2055 recorded by the helper,
// when there is none or the helper is no longer valid.
bool readChildText(pv_xml_dom_helper& helper, pv_xml_element element, const char* name, std::string& text);
// Appends the child `name` holding `value`; a value that is no UTF-8 fails the helper (it is
// never written as U+FFFD).
void appendTextChild(pv_xml_dom_helper& helper, pv_xml_element element, const char* name, const std::string& value);

}  // namespace pv_security_file
}  // namespace halvorn
