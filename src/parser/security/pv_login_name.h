#pragma once

#include <cstddef>
#include <string>

namespace halvorn {

// Whether a user name can ever log in: a name that cannot is refused where it is given (the
// add of a user, a rename), with the reason, never added to fail at every login.
//
// A user's name is stored as XML text in the user file and names the user's sessions: a
// session's id, and so its file's name, is the user name followed by "_" and a number of up
// to 39 digits (or by a suffix such as "_computeripaddress"). So a name must be UTF-8 text
// (other bytes would not read back from the user file as the same name), hold no control
// character (a tab, a line break, DEL: no session file is ever named with one) and no
// noncharacter U+FFFE or U+FFFF (no XML text holds one), and be at most kLongestLoginName
// bytes long, so that every session id made from it fits a file name.
constexpr std::size_t kLongestLoginName = 215;

// Null when `name` can log in; otherwise why not, as a phrase for the add's message.
const char* loginNameRefusal(const std::string& name);

// Null when `text` (a full name, an e-mail address, a group name, a task's description or
// value, an option) can be stored in the user, group, options or session file and read back as
// the same bytes: UTF-8 text without NUL, without a C0 control other than the tab, the line
// feed and the carriage return, and without U+FFFE or U+FFFF. A tab, a line break (LF, CR LF or
// a lone CR), DEL and C1 controls come back byte for byte. Otherwise why not, as a phrase for
// PV_ERR_STORE_TEXT: bytes that are no UTF-8 would come back as U+FFFD, and no XML file holds
// the other controls or those noncharacters.
const char* storedTextRefusal(const std::string& text);

// The first text of a task that the store could not give back (its description, notes,
// constant name or a string value), with `what` naming it; null when every one comes back.
class pv_security_task;
const char* taskTextRefusal(const pv_security_task& task, std::string& what);

// The store refuses a text it cannot give back (the field, the reason); nothing is changed.
constexpr int PV_ERR_STORE_TEXT = 285;

}  // namespace halvorn
