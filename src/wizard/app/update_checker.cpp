/*
 * Decides when to ask the update server for a newer program, asks it, and keeps the outcome.
 * Settings come from the profile at construction and go back through save(), after a successful
 * check and at destruction. isDue() compares the clock with lastCheck_, and checkNow() sends one
 * bounded HTTP request whose short reply is either an address to show or means no update. A failed
 * check leaves lastCheck_ alone, so the check stays due; a successful one moves it and stores the
 * address in updateUrl_.
 */
#include "app/update_checker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pal/ansi_code_page.h"
#include "platform/http/http_client.h"
#include "platform/win/civil_days.h"
#include "app/program_version.h"
#include "app/wizard_text.h"
#include "server/request_thread_block.h"
#include "server/request_wait_dialog.h"
#include "server/server_message_target.h"

namespace wizard {

using plat::http::HttpClient;
using plat::http::HttpRequest;
using plat::http::HttpResponse;
using plat::http::HttpStage;

namespace {

constexpr wchar_t kSection[] = L"Update";
constexpr int64_t kSecondsPerDay = 86400;
constexpr int kTimeoutSeconds = 30;
constexpr std::size_t kReplyBlock = 2000;
// Codes of the failure text, as the Internet layer of the desktop numbers them.
constexpr int kInternetTimeout = 12002;
constexpr int kCannotConnect = 12029;
constexpr int kCancelled = 12017;  // the operation was cancelled
constexpr int kConnectionReset = 12031;  // the connection broke off

struct IntervalDays {
  const wchar_t* text;
  int days;  // -1: never
};
// The texts serve both as the choices offered and as the value stored in the profile, so a changed
// text makes stored settings unknown and isDue() puts the default in their place.
constexpr IntervalDays kIntervals[] = {{L"1 day", 1},     {L"3 days", 3},     {L"10 days", 10},
                                       {L"1 month", 30}, {L"3 months", 91}, {L"Never", -1}};

bool knownDays(const std::wstring& interval, int& days) {
  for (const IntervalDays& known : kIntervals) {
    if (interval == known.text) {
      days = known.days;
      return true;
    }
  }
  return false;
}

// Text that is too short or does not start with a number gives 0, which validDate() then refuses
// as a day, month or year.
int leadingNumber(const std::wstring& text, std::size_t begin, std::size_t length) {
  if (begin >= text.size()) return 0;
  return static_cast<int>(std::wcstol(text.substr(begin, length).c_str(), nullptr, 10));
}

bool validDate(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  // The Gregorian rule: 2000 is a leap year and 1900 is not, so 29-02-1900 is refused.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

int64_t midnightOf(int64_t year, int month, int day) {
  return win_detail::daysFromCivil(year, month, day) * kSecondsPerDay;
}

// "dd-mm-yyyy" of the day holding `civilSeconds`.
std::wstring dateText(int64_t civilSeconds) {
  // Division in C++ rounds toward zero, so negative times are shifted first to round down: -1
  // gives (-1 - 86400 + 1) / 86400 = -1, which is 31-12-1969, and not day 0.
  const int64_t days = civilSeconds >= 0 ? civilSeconds / kSecondsPerDay : (civilSeconds - kSecondsPerDay + 1) / kSecondsPerDay;
  const win_detail::CivilDate date = win_detail::civilFromDays(days);
  wchar_t text[32];
  std::swprintf(text, 32, L"%02d-%02d-%04lld", date.day, date.month, static_cast<long long>(date.year));
  return text;
}

bool startsWithHttp(const std::wstring& text) { return asciiLower(text.substr(0, 7)) == L"http://"; }

// The update server's question as a request of its own, so it can run on a worker thread: it
// keeps at most kReplyBlock bytes of the reply (one block; the rest is not read) and stops when
// cancelled.
class UpdateQuery : public ServerRequest {
 public:
  explicit UpdateQuery(HttpRequest request)
      : ServerRequest(std::make_shared<ServerConnectionSettings>(), std::make_shared<ServerMessageTarget>(nullptr)),
        request_(std::move(request)) {
    // The callback holds this object's address, so a query must stay where it was made; checkNow()
    // creates it in a shared pointer and never moves it.
    request_.stopRequested = [this] { return cancelled(); };
  }

  RequestResult run() override {
    response_ = HttpClient::perform(request_, [this](const char* data, std::size_t size) {
      // Only what still fits is kept: with 1500 bytes held, a piece of 800 adds 500. The block is
      // then full, and returning false stops the transfer.
      reply_.append(data, std::min(size, kReplyBlock - reply_.size()));
      blockFull_ = reply_.size() >= kReplyBlock;
      return !blockFull_;
    });
    // Ok is returned even when the transfer failed; checkNow() judges the result from response()
    // and readWhole().
    return kRequestOk;
  }

  const HttpResponse& response() const { return response_; }
  const std::string& reply() const { return reply_; }
  // Whether the reply was read as far as the check reads it: to its end, or one whole block.
  bool readWhole() const { return response_.completed() || blockFull_; }

 private:
  HttpRequest request_;
  HttpResponse response_;
  std::string reply_;
  bool blockFull_ = false;
};

}  // namespace

UpdateChecker::UpdateChecker(const ApplicationProfile& profile, const std::wstring& productName,
                             const ProgramClock& clock, const std::wstring& updateServer)
    : productName_(productName), profile_(profile), clock_(clock), updateServer_(updateServer) {
  for (const IntervalDays& known : kIntervals) intervalChoices_.push_back(known.text);
  background_ = profile_.getInt(kSection, L"BackGround", 0) != 0;
  // The stored text is taken unchecked here; isDue() replaces one it does not know.
  interval_ = profile_.getString(kSection, L"Interval", defaultInterval_);
  loadLastCheck();
  programVersion_ = wizard::programVersion();
}

// Saving here writes through a reference, so the profile must outlive the checker.
UpdateChecker::~UpdateChecker() { save(); }

// Expects "dd-mm-yyyy", with the parts at positions 0, 3 and 6. A missing value or an impossible
// date such as "31-02-2024" falls back to the program file's date, so a new installation waits a
// full interval before its first check. Text without "-" at position 2 gives kZeroDate, which
// makes a check due at once unless the interval is "Never".
void UpdateChecker::loadLastCheck() {
  const std::wstring value = profile_.getString(kSection, L"LastCheck", std::wstring());
  if (!value.empty()) {
    const int day = leadingNumber(value, 0, 2);
    const int month = leadingNumber(value, 3, 2);
    const int year = leadingNumber(value, 6, 4);
    if (validDate(year, month, day)) {
      lastCheck_ = midnightOf(year, month, day);
      return;
    }
    // A date of the right form but impossible counts as missing; any other text as zero.
    if (value.size() < 3 || value[2] != L'-') {
      lastCheck_ = kZeroDate;
      return;
    }
  }
  lastCheck_ = programFileDate();
}

int64_t UpdateChecker::programFileDate() const {
  std::time_t fileTime = 0;
  std::tm local{};
  if (!clock_.programFileTime(fileTime) || ::localtime_r(&fileTime, &local) == nullptr) return kZeroDate;
  // tm_year counts from 1900 and tm_mon from 0. The local calendar date is used as it stands,
  // without converting it to UTC.
  return midnightOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void UpdateChecker::save() const {
  profile_.writeString(kSection, L"Interval", interval_);
  profile_.writeInt(kSection, L"BackGround", background_ ? 1 : 0);
  // Only the day is stored: a check made at 15:00 is loaded as midnight of that day, so after a
  // restart the next one can fall due some hours earlier.
  profile_.writeString(kSection, L"LastCheck", dateText(lastCheck_));
}

bool UpdateChecker::isDue() {
  int days = 0;
  if (!knownDays(interval_, days)) {
    interval_ = defaultInterval_;
    // Looked up again because the failed lookup left `days` at 0, which would make nearly every
    // moment due.
    knownDays(interval_, days);
  }
  if (days < 0) return false;
  const int64_t now = static_cast<int64_t>(clock_.now());
  // Strictly greater: with "1 month", 30 * 86400 = 2592000 seconds are not yet enough, one more
  // is.
  return now - lastCheck_ > days * kSecondsPerDay;
}

void UpdateChecker::markChecked() { lastCheck_ = static_cast<int64_t>(clock_.now()); }

// Returns false with a text in errorText_ when the server could not be reached, answered with
// another status than 200, broke off, or the user cancelled. An empty but complete reply also
// gives false, with errorText_ left empty.
bool UpdateChecker::checkNow(const plat::ui::UiPorts* ui) {
  errorText_.clear();
  HttpRequest request;
  request.userAgent = PAL::toAnsiCodePage(productName_);
  request.version = plat::http::HttpVersion::Http11;
  request.connectTimeoutSeconds = kTimeoutSeconds;
  request.idleTimeoutSeconds = kTimeoutSeconds;
  request.totalTimeoutSeconds = kTimeoutSeconds;
  productName_ = asciiLower(productName_);
  request.url = PAL::toAnsiCodePage(updateServer_ + L"/cgi/update_avail?prod=" + productName_ + L"&ver=" +
                                    programVersion_);
  auto query = std::make_shared<UpdateQuery>(std::move(request));
  auto block = std::make_shared<RequestThreadBlock>(query);
  if (ui != nullptr && ui->mainWindow) {
    // A cancelled request returns here, before its response or reply is looked at.
    if (!RequestWaitDialog::runAndWait(ui, block, maskAddressSecrets(updateServer_), kTimeoutSeconds)) {
      errorText_ = fillPlaceholders(L"Updates server unavailable (%d)", {std::to_wstring(kCancelled)});
      return false;
    }
  } else {
    query->run();
  }
  int code = 0;
  const HttpResponse& response = query->response();
  // At these stages no status has arrived, so statusCode must not be judged; they are tested first
  // for that reason.
  if (response.stage == HttpStage::Setup || response.stage == HttpStage::Send) {
    code = response.timedOut ? kInternetTimeout : kCannotConnect;
  } else if (response.statusCode != 200) {
    code = response.statusCode;  // an error page is no answer
  } else if (!query->readWhole()) {
    // A reply that broke off or ran out of time is no answer, however much of it came.
    code = response.timedOut ? kInternetTimeout : kConnectionReset;
  }
  const std::string& reply = query->reply();
  if (code != 0 || reply.empty()) {
    if (code != 0) errorText_ = fillPlaceholders(L"Updates server unavailable (%d)", {std::to_wstring(code)});
    return false;
  }
  const std::wstring text = PAL::fromAnsiCodePage(reply);
  updateUrl_ = text != L"0" && startsWithHttp(text) ? text : std::wstring();
  lastCheck_ = static_cast<int64_t>(clock_.now());
  save();
  return true;
}

}  // namespace wizard
