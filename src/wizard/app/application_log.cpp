#include "app/application_log.h"

#include <ctime>
#include <exception>
#include <new>

#include "pal/code_cvt.h"
#include "app/wizard_text.h"

namespace wizard {
namespace {

// The user's short date and default time form, as the process locale gives them.
std::wstring localTimeText(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char buffer[256];
  const std::size_t length = std::strftime(buffer, sizeof buffer, format, &parts);
  return PAL::fromUtf8(std::string(buffer, length));
}

}  // namespace

std::wstring ApplicationLog::levelTag(int32_t level) {
  switch (level) {
    case kLogError: return L"ERR";
    case kLogWarning: return L"WNG";
    case kLogInfo: return L"INF";
    case kLogDebug1:
    case kLogDebug2:
    case kLogDebug3: return L"DBG";
    default: return std::wstring();
  }
}

std::wstring ApplicationLog::foldLineBreaks(const std::wstring& message) {
  return replaceAll(replaceAll(message, L"\r\n", L";"), L"\n", L";");
}

void ApplicationLog::add(int32_t level, const std::wstring& message) {
  std::wstring folded = foldLineBreaks(message.size() <= kMaxMessageCharacters ? message
                                                                               : message.substr(0, kMaxMessageCharacters));
  if (message.size() > kMaxMessageCharacters)
    folded += L"... (" + std::to_wstring(message.size() - kMaxMessageCharacters) + L" more characters)";
  const std::wstring prefix = localTimeText("%x") + L" " + localTimeText("%X") + L":" + levelTag(level) + L":";
  std::lock_guard<std::mutex> guard(lock_);
  lastMessage_ = folded;
  if (mirror_ != nullptr) writeMirror(prefix + folded);
  try {
    lines_.push_back(prefix + folded + L"\r\n");
    characters_ += lines_.back().size();
  } catch (const std::bad_alloc&) {
    overflow_ = true;
  }
  while (characters_ > kMaxCharacters && lines_.size() > 1) {
    characters_ -= lines_.front().size();
    lines_.pop_front();
  }
}

void ApplicationLog::writeMirror(const std::wstring& line) {
  try {
    std::fputs((PAL::toUtf8(line) + "\n").c_str(), mirror_);
    std::fflush(mirror_);
  } catch (const std::exception&) {  // text that is no UTF-16 stays in the log only
  }
}

void ApplicationLog::mirrorTo(std::FILE* stream) {
  std::lock_guard<std::mutex> guard(lock_);
  mirror_ = stream;
}

void ApplicationLog::addInternetError(int32_t level, const std::wstring& format, int32_t code,
                                      const std::wstring& errorText, const std::wstring& extra) {
  std::wstring error = trimmed(errorText);
  if (error.empty()) error = fillPlaceholders(wizardString(199), {std::to_wstring(code)});
  {
    std::lock_guard<std::mutex> guard(lock_);
    lastInternetError_ = error;
  }
  add(level, fillPlaceholders(format, {error, extra}));
}

std::wstring ApplicationLog::text() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::wstring text;
  text.reserve(characters_);
  for (const std::wstring& line : lines_) text += line;
  return text;
}

std::wstring ApplicationLog::lastMessage() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lastMessage_;
}

std::wstring ApplicationLog::lastInternetError() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lastInternetError_;
}

bool ApplicationLog::overflow() const {
  std::lock_guard<std::mutex> guard(lock_);
  return overflow_;
}

}  // namespace wizard
