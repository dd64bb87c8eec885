#pragma once

#include <string>

#include "server/request_result.h"
#include "server/server_message_target.h"

namespace wizard {

// Reads the search server's progress page as it arrives and decides the search's result.
// Blocks of bytes (Windows-1252) are split into lines only at real line feeds, so a line
// that arrives in two pieces is read as one; a last line without a line feed is read when
// the page ends. Each line is interpreted at once: progress figures are posted, warnings and
// errors are sent as texts, error tags set the result, and the redirecting line gives the
// result page's address.
//
// A line may be at most kMaxLineLength characters long: a page with a longer one is no progress
// page, and its reading stops (feed returns false; the result is WIZ_E_NOT_PARVEX_SERVER
// unless an error line came before). Each byte is looked at once, however the page is split.
class ReplyPageReader {
 public:
  static constexpr std::size_t kMaxLineLength = 65536;

  explicit ReplyPageReader(ServerMessageTarget& target) : target_(target) {}

  // Reads one block of the page; false once a line has passed kMaxLineLength (the rest of the
  // page is not wanted).
  bool feed(const char* data, std::size_t size);
  // Ends the page (silent for longer than the time-out when `timedOut`) and returns the result.
  RequestResult finish(bool timedOut);

  const std::wstring& resultAddress() const { return address_; }

  struct ErrorTag {
    bool wellFormed = false;
    std::wstring text;  // "[M" five characters "]", empty when its number is 0
  };
  // The first "[M" of `line` is a tag when the first "]" after it stands seven characters on.
  static ErrorTag findErrorTag(const std::wstring& line);
  static std::wstring removeLineBreakTags(std::wstring line);

 private:
  void interpret(const std::wstring& line);
  void readProgress(const std::wstring& line);
  void readAddress(const std::wstring& line);
  bool isErrorLine(const std::wstring& line, const ErrorTag& tag) const;

  ServerMessageTarget& target_;
  std::wstring pending_;           // the line not ended yet
  bool overlong_ = false;          // a line passed kMaxLineLength; nothing more is read
  std::wstring address_;
  RequestResult result_ = kRequestOk;
  bool titleSeen_ = false;
  bool errorSeen_ = false;
  bool warningPending_ = false;
};

}  // namespace wizard
