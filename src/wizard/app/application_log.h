#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace wizard {

// Log levels: the engine's log-level bits.
enum LogLevel : int32_t {
  kLogError = 1,
  kLogWarning = 2,
  kLogInfo = 4,
  kLogDebug1 = 8,
  kLogDebug2 = 16,
  kLogDebug3 = 32,
};

// The wizard's log, kept in memory for the life of the program. Each line is
// "<date> <time>:<tag>:<message>\r\n" with the date and time in the user's locale; line
// breaks inside a message become ";". Lines come from several threads and never interleave.
//
// The log is bounded: a message longer than kMaxMessageCharacters is cut (its line says how
// much was left out), and once the lines hold more than kMaxCharacters the oldest are dropped,
// so a program that runs for weeks, or a server that floods it, keeps a log of bounded size.
//
// A log may also be mirrored to a descriptor (the program mirrors it to standard error): each
// line is written there in UTF-8 as it is added, with a line feed, so that a script that runs
// the program sees what it logs (the messages it shows) at once. The copy never holds the
// program up: it is written without blocking (through a descriptor of its own opened
// non-blocking, or after a poll that finds room), never under the log's lock, and a line that
// would block is dropped and counted (the next line copied says how many were dropped). The
// copy has the log's bound: a line is cut to kMirrorLineBytesMax bytes, and once
// kMaxCharacters bytes have been copied the copy ends with a line that says so.
//
// Texts are kept as a person reads them, in the one shown form of names (PAL::shownName): a
// byte of a file name that is no UTF-8 (held as a lone surrogate, see PAL::fileNameToWide) as
// "\xHH", every control (a lone CR, a tab, ESC, C1, U+2028/U+2029, the bidirectional controls)
// as "\xHH" or "\uHHHH" and a "\" as "\\", so that a message holds one line of the log and of
// its copy, and two names quoted in it never look alike, whatever names it quotes. A message's
// own line breaks (a server's text, a box of several lines) are folded to ";" (add); a message
// that names a file (addNaming) has none of its own, and a line feed in it is the name's, shown
// "\x0A" as everywhere else.
class ApplicationLog {
 public:
  static constexpr std::size_t kMaxCharacters = 1024 * 1024;
  static constexpr std::size_t kMaxMessageCharacters = 16 * 1024;
  // One write to a pipe of at most this much is never torn.
  static constexpr std::size_t kMirrorLineBytesMax = 4096;

  ApplicationLog() = default;
  ~ApplicationLog();
  ApplicationLog(const ApplicationLog&) = delete;
  ApplicationLog& operator=(const ApplicationLog&) = delete;

  void add(int32_t level, const std::wstring& message);
  // A one-line message that names a file: its line feeds are the name's, shown escaped.
  void addNaming(int32_t level, const std::wstring& message);
  // A text as a person reads it in a box, its names shown (PAL::shownName) already: its line
  // breaks folded, its controls and odd bytes escaped, a "\" kept as the box shows it.
  void addShown(int32_t level, const std::wstring& text);
  // Copies every line added from now on to `fd` too (-1: to none). The descriptor stays the
  // caller's; the log writes through one of its own.
  void mirrorTo(int fd);
  // Lines that were not copied to the mirror (it would have blocked, failed, or was full).
  std::size_t mirrorDropped() const;

  // Keeps `errorText` (trimmed) as the last Internet error and adds `format` with its first
  // "%s" filled with the error text and its second with `extra`. An empty error text becomes
  // "Error calling FormatMessage (<code>)".
  void addInternetError(int32_t level, const std::wstring& format, int32_t code, const std::wstring& errorText,
                        const std::wstring& extra);

  std::wstring text() const;
  std::wstring lastMessage() const;
  std::wstring lastInternetError() const;
  bool overflow() const;

  // "ERR", "WNG", "INF", "DBG" or empty.
  static std::wstring levelTag(int32_t level);
  // Every "\r\n", then every remaining "\n", replaced by ";".
  static std::wstring foldLineBreaks(const std::wstring& message);

 private:
  enum class LineBreaks { kFolded, kShown, kBoxText };
  void add(int32_t level, const std::wstring& message, LineBreaks breaks);
  // Writes `line` to the mirror; called under the mirror's lock only.
  void writeMirror(const std::wstring& line);
  // Writes `bytes` without blocking: the count written, or -1.
  long writeMirrorBytes(const std::string& bytes);
  void closeMirror();

  mutable std::mutex lock_;
  std::deque<std::wstring> lines_;  // oldest first, each ending in "\r\n"
  std::size_t characters_ = 0;      // of all lines
  std::wstring lastMessage_;
  std::wstring lastInternetError_;
  bool overflow_ = false;
  mutable std::mutex mirrorLock_;  // never taken under lock_, nor lock_ under it
  int mirrorFd_ = -1;              // the log's own descriptor of the mirror
  bool mirrorPolls_ = false;       // it could not be made non-blocking: poll before writing
  bool mirrorSocket_ = false;
  bool mirrorEnded_ = false;       // kMaxCharacters copied
  std::size_t mirrorBytes_ = 0;
  std::size_t mirrorDropped_ = 0;      // in all
  std::size_t mirrorDroppedToTell_ = 0;  // since the last line copied
};

}  // namespace wizard
