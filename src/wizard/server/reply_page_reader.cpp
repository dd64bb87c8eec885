/*
 * Turns the bytes of a progress page into lines and reacts to each line as soon as it is complete.
 * Blocks go through feed, which decodes them, hands whole lines to interpret and keeps the
 * unfinished rest. finish must follow the last block, since it reads that rest and settles the
 * result. Flags kept between lines let an earlier line decide how a later one counts, and an error
 * line already seen outranks a time-out, a missing title or an overlong line.
 */
#include "server/reply_page_reader.h"

#include "pal/ansi_code_page.h"
#include "app/wizard_text.h"

namespace wizard {
namespace {

bool contains(const std::wstring& line, const wchar_t* part) { return line.find(part) != std::wstring::npos; }

// A decimal integer read as the C library's atoi reads it: leading blanks skipped, reading
// stops at the first non-digit, nothing readable gives 0. Bounded so it cannot overflow.
int32_t leadingInteger(const std::wstring& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + (text[i] - L'0');
    if (value > 1000000000) break;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

bool ReplyPageReader::feed(const char* data, std::size_t size) {
  if (overlong_) return false;
  // Only the new text is searched for line feeds: the pending text holds none.
  std::size_t start = 0;
  std::size_t searchFrom = pending_.size();
  // Decoding block by block cannot cut a character in two, because Windows-1252 uses one byte for
  // each.
  pending_ += PAL::fromAnsiCodePage(std::string(data, size));
  for (std::size_t feed = pending_.find(L'\n', searchFrom); feed != std::wstring::npos;
       feed = pending_.find(L'\n', start)) {
    // The overlong line stays at the front of the pending text, where the check after the loop
    // finds it; 65536 characters still pass, 65537 do not.
    if (feed - start > kMaxLineLength) break;
    interpret(pending_.substr(start, feed - start));
    start = feed + 1;
  }
  pending_.erase(0, start);
  const std::size_t lineEnd = pending_.find(L'\n');
  if ((lineEnd == std::wstring::npos ? pending_.size() : lineEnd) <= kMaxLineLength) return true;
  overlong_ = true;
  pending_.clear();
  pending_.shrink_to_fit();
  return false;
}

RequestResult ReplyPageReader::finish(bool timedOut) {
  if (!pending_.empty()) {
    interpret(pending_);
    pending_.clear();
  }
  if (overlong_ && !errorSeen_) {
    target_.postProgress(0, kStateFailed);
    result_ = WIZ_E_NOT_PARVEX_SERVER;
    return result_;
  }
  if (!errorSeen_ && (timedOut || !titleSeen_)) {
    target_.postProgress(0, kStateFailed);
    result_ = timedOut ? WIZ_E_HTTP_TIMEOUT : WIZ_E_NOT_PARVEX_SERVER;
  }
  // Reached with kRequestOk only when the title came, no error line was seen and the page ended in
  // time, so just the address can still be lacking.
  if (result_ == kRequestOk && address_.empty()) result_ = WIZ_E_NO_RESULTS;
  return result_;
}

void ReplyPageReader::interpret(const std::wstring& line) {
  if (contains(line, L"<TITLE>Parvex searching...</TITLE>")) titleSeen_ = true;
  if (contains(line, L"Searching....")) target_.sendText(L"Searching...", kTextInformation);
  readProgress(line);
  const ErrorTag tag = findErrorTag(line);
  readAddress(line);
  // This must run before the warning flag is cleared below: the line after a "Warning:" line is
  // sent as the warning's text, and a tag in it does not make it an error, though one of the fixed
  // wordings still does.
  if (isErrorLine(line, tag)) {
    target_.sendText(removeLineBreakTags(line), kTextError);
    errorSeen_ = true;
    if (tag.text == L"[M00327]")
      result_ = WIZ_E_SERVICE_NOT_STARTED;
    else if (tag.text == L"[M00051]")
      result_ = WIZ_E_SERVER_BUSY;
    else
      result_ = WIZ_E_SEARCH_ERROR;
  }
  if (warningPending_) {
    target_.sendText(removeLineBreakTags(line), kTextWarning);
    warningPending_ = false;
  }
  if (contains(line, L"Warning:")) warningPending_ = true;
}

void ReplyPageReader::readProgress(const std::wstring& line) {
  const std::size_t at = line.find(L"% complete<BR>");
  if (at == std::wstring::npos || at == 0) return;
  // For "....45% complete<BR>" the dots are skipped and 45 is posted; a line with only dots before
  // the percent sign posts nothing.
  std::size_t first = 0;
  while (first < at && line[first] == L'.') ++first;
  if (first == at) return;
  target_.postProgress(leadingInteger(line.substr(first, at - first)), kStateRunning);
}

void ReplyPageReader::readAddress(const std::wstring& line) {
  const std::size_t at = line.find(L"window.location.replace(");
  if (at == std::wstring::npos || at == 0) return;
  const std::size_t open = line.find(L'"');
  if (open == std::wstring::npos) return;
  const std::size_t close = line.find(L'"', open + 1);
  if (close == std::wstring::npos) return;
  address_ = line.substr(open + 1, close - open - 1);
}

bool ReplyPageReader::isErrorLine(const std::wstring& line, const ErrorTag& tag) const {
  static const wchar_t* const kWordings[] = {L"Sorry,", L"The following serious error",
                                             L"The following serious system error", L"The following error"};
  for (const wchar_t* wording : kWordings)
    if (contains(line, wording)) return true;
  return tag.wellFormed && !warningPending_;
}

ReplyPageReader::ErrorTag ReplyPageReader::findErrorTag(const std::wstring& line) {
  ErrorTag tag;
  const std::size_t open = line.find(L"[M");
  if (open == std::wstring::npos) return tag;
  const std::size_t close = line.find(L']', open);
  // In "[M00327]" the bracket closes at open + 7. "[M00000]" is well formed too but leaves the
  // text empty, so outside a warning it gives the general WIZ_E_SEARCH_ERROR.
  if (close == std::wstring::npos || close != open + 7) return tag;
  tag.wellFormed = true;
  if (leadingInteger(line.substr(open + 2, 5)) != 0) tag.text = line.substr(open, 8);
  return tag;
}

std::wstring ReplyPageReader::removeLineBreakTags(std::wstring line) { return replaceAll(line, L"<BR>", L""); }

}  // namespace wizard
