#pragma once

namespace halvorn {

// Codes the readers and writers of the server's configuration files share (texts in the
// error table).
//
// A reader that stops before the end of its input (a line too long for it, a NUL byte, a file
// that could not be opened or found, an answer that was not the file, a record or "@include"
// it could not take) marks its file as not read whole. Saving such a file would replace the
// user's file with what little was read, so the save is refused with
// PV_ERR_SAVE_NOT_READ_WHOLE and the file on disk is left untouched.
constexpr int PV_ERR_LINE_TOO_LONG = 265;        // line number, file name, longest line taken
constexpr int PV_ERR_SAVE_NOT_READ_WHOLE = 266;  // file name
constexpr int PV_ERR_NUL_BYTE = 267;             // line number, file name
// The reading of a fetched file was stopped: its caller cancelled it, its time limit passed,
// or it held more entries than the connection settings allow.
constexpr int PV_ERR_READ_STOPPED = 270;  // file name, line number, why

// A warning of the mod file's Unimod import: a modification whose mod-file title an earlier
// one already has is left out, so that the mod file stays valid.
constexpr int PV_WARN_UNIMOD_TITLE_TWICE = 268;  // modification title, Unimod file name
// A modification given to a mod file (append, update) that the file does not take: its title is
// already there, or a read of its lines would refuse them or give another modification.
constexpr int PV_WARN_MOD_NOT_TAKEN = 280;  // modification title, file name, reason
// The installer's update refuses a root folder, sequence folder or web address with a blank,
// tab or line break before it reads or changes anything.
constexpr int PV_ERR_INSTALLER_FOLDER = 281;  // what ("sequence folder" ...), the text

// A path to be read names a named pipe, a device, a socket or a folder: it is refused at once
// instead of waiting for a writer that may never come (pv_regular_file.h).
constexpr int PV_ERR_NOT_REGULAR_FILE = 269;  // path
// A path to be written names no regular file (a named pipe, a device, a socket, a folder) or,
// for a file of the security store, a symbolic link, or a file written in place (a log) has a
// second name: it is refused at once and nothing is written (pv_regular_file.h).
constexpr int PV_ERR_NOT_REGULAR_FILE_WRITTEN = 272;  // path, reason

// A save over a file that changed since it was read, and a save whose lock was not had
// (pv_save_guard.h): nothing is written.
constexpr int PV_ERR_CHANGED_SINCE_READ = 278;  // file name
constexpr int PV_ERR_SAVE_NOT_LOCKED = 279;     // file name, lock file, reason

}  // namespace halvorn
