#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "pal/mutex.h"

namespace PAL {

// The catalogue of message texts of one domain, shared by all threads (loading and each
// lookup run under its lock).
//
// Catalogue file: directory() + domain name + the language as exactly four lower-case
// hexadecimal digits + ".msg", e.g. "/opt/halvorn/bin/raxo0809.msg". The file is UTF-8
// text, one message a line: "0x" + id in hexadecimal, one TAB, the text, in which "\n",
// "\t" and "\\" stand for a line break, a TAB and a backslash. Lines starting with "#" and
// blank lines are comments; malformed lines are skipped. Of two lines with one id the
// first counts. "%N" tokens are kept in the texts for Message::format.
//
// Loading: the user's language first, then "0809"; a catalogue with an empty domain never
// loads a file and only uses the system table. A catalogue whose file failed to load
// tries again at its next lookup.
//
// The user's language: the environment variable HALVORN_LANGID when it holds exactly four
// hexadecimal digits (e.g. "0407"); else the locale named by LC_ALL, LC_MESSAGES or LANG
// (the first that is set and not empty): en_GB gives 0809, en_US 0409, other language and
// territory pairs their Windows language id where known; C, POSIX, unset or unknown
// names give 0409.
class MsgCatalog {
public:
  explicit MsgCatalog(const std::wstring& domain);
  MsgCatalog(const MsgCatalog&) = delete;
  MsgCatalog& operator=(const MsgCatalog&) = delete;
  virtual ~MsgCatalog();

  // Folder text placed in front of the file name, with its own trailing '/'. The base
  // class gives the folder of the common library's own shared library (where the
  // catalogue files are installed); subclasses may name another folder.
  virtual std::wstring directory() const;

  // The catalogue text of `id` without trailing " \t\n\r": from the catalogue file when
  // it is loaded (or loads now) and holds the id; else from the system message table;
  // else "Message 0x" + id in lower-case hexadecimal + " not found in the catalog.".
  // Never fails but for lack of memory.
  std::wstring text(uint32_t id) const;
  // The same text written into `out` (its capacity reused; the previous content replaced).
  void copyText(uint32_t id, std::wstring& out) const;

  const std::wstring& domain() const { return m_domain; }

  // The user's language id as described above.
  static uint16_t userLanguage();

protected:
  // Under the lock: true when the catalogue file is loaded or could be loaded now.
  bool ensureLoaded() const;
  // Reads the file of the language code (four hex digits); true on success.
  bool load(const std::wstring& languageCode) const;

private:
  mutable Mutex m_lock;
  mutable bool m_loaded;
  std::wstring m_domain;
  mutable std::map<uint32_t, std::wstring> m_texts;  // the loaded catalogue file
};

}  // namespace PAL
