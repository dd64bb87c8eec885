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

// Null when `text` (a full name, an e-mail address, a group name) can be stored in the user or
// group file and read back as the same bytes: UTF-8 text without a control character (C0 or
// DEL) and without U+FFFE or U+FFFF. Otherwise why not, as a phrase for PV_ERR_STORE_TEXT.
// Bytes that are no UTF-8 would come back as U+FFFD, a control would fail the save.
const char* storedTextRefusal(const std::string& text);

// The store refuses a text it cannot give back (the field, the reason); nothing is changed.
constexpr int PV_ERR_STORE_TEXT = 285;

}  // namespace halvorn
