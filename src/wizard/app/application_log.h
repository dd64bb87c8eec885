#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
// A log may also be mirrored to a stream (the program mirrors it to standard error): each line
// is written there in UTF-8 as it is added, with a line feed, so that a script that runs the
// program sees what it logs (the messages it shows) at once.
class ApplicationLog {
 public:
  static constexpr std::size_t kMaxCharacters = 1024 * 1024;
  static constexpr std::size_t kMaxMessageCharacters = 16 * 1024;

  void add(int32_t level, const std::wstring& message);
  // Writes every line added from now on to `stream` too (null: to none).
  void mirrorTo(std::FILE* stream);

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
  // Writes `line` to the mirror; called under the lock.
  void writeMirror(const std::wstring& line);

  mutable std::mutex lock_;
  std::deque<std::wstring> lines_;  // oldest first, each ending in "\r\n"
  std::size_t characters_ = 0;      // of all lines
  std::wstring lastMessage_;
  std::wstring lastInternetError_;
  bool overflow_ = false;
  std::FILE* mirror_ = nullptr;
};

}  // namespace wizard
