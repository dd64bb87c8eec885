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

// Canonicalising drops the white space at the end of the address.
std::wstring canonical(const std::wstring& url) {
  const std::size_t end = url.find_last_not_of(L" \t\r\n");
  return end == std::wstring::npos ? std::wstring() : url.substr(0, end + 1);
}

}  // namespace

std::wstring ParameterListRequest::scriptUrl() const {
  return canonical(settings().serverUrl + L"/get_params.pl\n");
}

bool ParameterListRequest::readLine(const std::wstring& line) {
  static const struct {
    const wchar_t* header;
    Section section;
  } kHeaders[] = {{L"[DB]", Section::Databases},
                  {L"[MODS]", Section::Modifications},
                  {L"[CLE]", Section::Enzymes},
                  {L"[TAXONOMY]", Section::Taxonomies}};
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
  if (line[0] == L'[') {
    section_ = Section::Ignored;
    return false;
  }
  switch (section_) {
    case Section::Databases: databases_.push_back(line); break;
    case Section::Modifications: modifications_.push_back(line); break;
    case Section::Enzymes:
      if (asciiLower(line) != L"none") enzymes_.push_back(line);
      break;
    case Section::Taxonomies: taxonomies_.push_back(line); break;
    case Section::DatabaseTypes: databaseTypes_.push_back(line); break;
    default: break;
  }
  return false;
}

RequestResult ParameterListRequest::run() {
  const std::wstring url = scriptUrl();
  CrackedUrl parts;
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
    request.url = PAL::toAnsiCodePage(url);
    request.userName = parts.userName;
    request.password = parts.password;
    target().postProgress(0, kStateRunning);
    databases_.clear();
    modifications_.clear();
    enzymes_.clear();
    taxonomies_.clear();
    section_ = Section::None;
    std::wstring pending;
    bool tooLong = false;
    const HttpResponse response = HttpClient::perform(request, [&](const char* data, std::size_t size) {
      pending += PAL::fromAnsiCodePage(std::string(data, size));
      std::size_t begin = 0;
      for (std::size_t end = pending.find(L'\n'); end != std::wstring::npos; end = pending.find(L'\n', begin)) {
        std::wstring line = pending.substr(begin, end - begin);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (readLine(line)) ++headers;
        begin = end + 1;
      }
      pending.erase(0, begin);
      tooLong = pending.size() > kMaxLineLength;
      return !tooLong;
    });
    if (response.stage == HttpStage::Setup || response.stage == HttpStage::Send) {
      result = WIZ_E_OPEN_REQUEST;
    } else if (tooLong) {
      result = WIZ_E_WRONG_PARAMETERS;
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
  if (headers == kCountedHeaders && !databases_.empty() && !enzymes_.empty() && !taxonomies_.empty()) {
    target().postProgress(100, kStateFinished);
    return kRequestOk;
  }
  target().postProgress(100, kStateFailed);
  return WIZ_E_WRONG_PARAMETERS;
}

}  // namespace wizard
