/*
 * Fetches the parameter script of a server and sorts its lines into lists of databases,
 * modifications, enzymes, taxonomies and database types. run drives the transfer; its callback
 * cuts the incoming blocks into lines for readLine, which remembers the current section between
 * calls and files entries through append. Limits on reply size, line length and entries stop the
 * transfer early. The verdict is reached after the transfer, and each path through run ends by
 * posting finished or failed to the target.
 */
#include "server/parameter_list_request.h"

#include "pal/ansi_code_page.h"
#include "platform/http/http_client.h"
#include "app/wizard_text.h"

namespace wizard {

using plat::http::HttpClient;
using plat::http::HttpRequest;
using plat::http::HttpResponse;
using plat::http::HttpStage;

namespace {

constexpr std::size_t kMaxLineLength = 65536;  // a longer line is no parameter list
constexpr int kCountedHeaders = 4;
constexpr int kDefaultLimitSeconds = 60;

// The result of a transfer that got the status line: a status other than 200 means the script
// could not be opened; a body that broke off (cut short, silent past the time-out, stopped)
// leaves the lists incomplete.
RequestResult resultOfBody(const HttpResponse& response) {
  if (response.statusCode != 200) return WIZ_E_OPEN_REQUEST;
  if (!response.completed()) return WIZ_E_WRONG_PARAMETERS;
  return kRequestOk;
}

// Canonicalising drops the white space at the end of the address.
std::wstring canonical(const std::wstring& url) {
  const std::size_t end = url.find_last_not_of(L" \t\r\n");
  return end == std::wstring::npos ? std::wstring() : url.substr(0, end + 1);
}

}  // namespace

std::wstring ParameterListRequest::scriptUrl() const {
  // The trailing line feed is cut off again by canonical, together with any other white space at
  // the end.
  return canonical(settings().serverUrl + L"/get_params.pl\n");
}

bool ParameterListRequest::append(std::vector<std::wstring>& list, const std::wstring& line) {
  // readLine does not pass this refusal on; the flag does, and the receive callback reads it to
  // stop the transfer.
  if (list.size() >= kMaxParameterListEntries) {
    tooManyEntries_ = true;
    return false;
  }
  list.push_back(line);
  return true;
}

// True just for the four headers that run counts; entries, "[DB_type]" and unknown headers give
// false.
bool ParameterListRequest::readLine(const std::wstring& line) {
  static const struct {
    const wchar_t* header;
    Section section;
  } kHeaders[] = {{L"[DB]", Section::Databases},
                  {L"[MODS]", Section::Modifications},
                  {L"[CLE]", Section::Enzymes},
                  {L"[TAXONOMY]", Section::Taxonomies}};
  // A blank line is skipped and does not end the section.
  if (line.empty()) return false;
  for (const auto& known : kHeaders) {
    if (line == known.header) {
      section_ = known.section;
      return true;
    }
  }
  if (line == L"[DB_type]") {
    section_ = Section::DatabaseTypes;
    return false;
  }
  // An unknown header closes the section before it, so its lines do not end up in the previous
  // list.
  if (line[0] == L'[') {
    section_ = Section::Ignored;
    return false;
  }
  switch (section_) {
    case Section::Databases: append(databases_, line); break;
    case Section::Modifications: append(modifications_, line); break;
    case Section::Enzymes:
      // An enzyme entry "none", in any letter case, is left out of the list.
      if (asciiLower(line) != L"none") append(enzymes_, line);
      break;
    case Section::Taxonomies: append(taxonomies_, line); break;
    case Section::DatabaseTypes: append(databaseTypes_, line); break;
    default: break;
  }
  return false;
}

RequestResult ParameterListRequest::run() {
  const std::wstring url = scriptUrl();
  CrackedUrl parts;
  // Refused before any connection is made, with progress still at 0; later failures post 100.
  if (!crackUrl(PAL::toAnsiCodePage(url), parts) || parts.service == ServiceType::Other) {
    target().postProgress(0, kStateFailed);
    return WIZ_E_NOT_PARVEX_SERVER;
  }
  HttpRequest request;
  RequestResult result = kRequestOk;
  int headers = 0;
  if (!openSession(request)) {
    result = WIZ_E_OPEN_REQUEST;
  } else {
    // The lists have a short limit of their own: a server that accepts and stays silent must
    // not hold the program for the length of a search.
    const int limit = settings().listTimeoutSeconds > 0 ? settings().listTimeoutSeconds : kDefaultLimitSeconds;
    request.connectTimeoutSeconds = limit;
    request.idleTimeoutSeconds = limit;
    request.totalTimeoutSeconds = limit;
    request.url = PAL::toAnsiCodePage(url);
    request.userName = parts.userName;
    request.password = parts.password;
    target().postProgress(0, kStateRunning);
    // Cleared only once the session is open, so a run that fails before this point keeps the lists
    // of an earlier one.
    databases_.clear();
    modifications_.clear();
    enzymes_.clear();
    taxonomies_.clear();
    databaseTypes_.clear();
    section_ = Section::None;
    tooManyEntries_ = false;
    std::wstring pending;
    bool tooLong = false;
    std::size_t received = 0;
    const HttpResponse response = HttpClient::perform(request, [&](const char* data, std::size_t size) {
      received += size;
      // Counts raw bytes of the whole reply, including ignored sections, which the entry limit
      // does not see.
      if (received > kMaxParameterListBytes) {
        tooLong = true;
        return false;
      }
      pending += PAL::fromAnsiCodePage(std::string(data, size));
      std::size_t begin = 0;
      // A block may end inside a line. From "[DB]\r\nabc" the loop takes "[DB]", begin becomes 6,
      // and "abc" stays in pending until the next block completes it.
      for (std::size_t end = pending.find(L'\n'); end != std::wstring::npos; end = pending.find(L'\n', begin)) {
        std::wstring line = pending.substr(begin, end - begin);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (readLine(line)) ++headers;
        begin = end + 1;
      }
      pending.erase(0, begin);
      // Measured on the unfinished rest after the complete lines are taken out, so it catches a
      // reply that goes on without line feeds.
      tooLong = pending.size() > kMaxLineLength;
      return !tooLong && !tooManyEntries_;
    });
    if (response.stage == HttpStage::Setup || response.stage == HttpStage::Send) {
      result = WIZ_E_OPEN_REQUEST;
    } else if (tooLong || tooManyEntries_) {
      result = WIZ_E_WRONG_PARAMETERS;
    } else if (isRequestError(resultOfBody(response))) {
      result = resultOfBody(response);
    } else if (!pending.empty()) {
      // The last line without a line feed counts as a line.
      if (pending.back() == L'\r') pending.pop_back();
      if (readLine(pending)) ++headers;
    }
  }
  if (isRequestError(result)) {
    target().postProgress(100, kStateFailed);
    return result;
  }
  // headers counts header lines, not distinct sections: a repeated "[DB]" makes five and fails the
  // reply. Modifications and database types may be empty.
  if (headers == kCountedHeaders && !databases_.empty() && !enzymes_.empty() && !taxonomies_.empty()) {
    target().postProgress(100, kStateFinished);
    return kRequestOk;
  }
  target().postProgress(100, kStateFailed);
  return WIZ_E_WRONG_PARAMETERS;
}

}  // namespace wizard
