/*
 * Writes search parameters and peaks as a multipart form, posts it and takes the result page's
 * address from the reply. Control runs from run through submit to send, which feeds the reply to a
 * page reader while it arrives; the result code comes back the same way, and run posts the closing
 * state. The boundary set at the start of submit goes into both the body and the Content-Type
 * header, so the two must keep using the same member.
 */
#include "server/search_submission.h"

#include <cctype>
#include <cstdio>

#include "pal/ansi_code_page.h"
#include "pal/fixed_point_text.h"
#include "platform/http/http_client.h"
#include "server/reply_page_reader.h"
#include "app/wizard_text.h"

namespace wizard {
namespace {

using plat::http::HttpClient;
using plat::http::HttpMethod;
using plat::http::HttpRequest;
using plat::http::HttpResponse;
using plat::http::HttpStage;

// A form value with each carriage return and line feed made a blank, so a value can neither
// add form fields nor end the part.
std::string formValue(const std::wstring& value) {
  // The replacement works on the converted bytes, the ones that go into the body. A CR LF pair
  // becomes two blanks.
  std::string bytes = PAL::toAnsiCodePage(value);
  for (char& c : bytes)
    if (c == '\r' || c == '\n') c = ' ';
  return bytes;
}

// Writes the value as it is. Free text has to pass through formValue first, because a line feed in
// it would start a new line of the query.
void addKey(std::string& body, const char* key, const std::string& value) {
  body += key;
  body += '=';
  body += value;
  body += '\n';
}

std::string baseUrl(const CrackedUrl& server) {
  return server.scheme + "://" + server.host + ":" + std::to_string(server.port);
}

}  // namespace

SearchSubmission::SearchSubmission(std::shared_ptr<const ServerConnectionSettings> settings,
                                   std::shared_ptr<ServerMessageTarget> target,
                                   std::shared_ptr<const SearchParameters> parameters)
    : ServerRequest(std::move(settings), std::move(target)), parameters_(std::move(parameters)) {
  boundary_ = kBoundary;
}

std::string SearchSubmission::searchObject(const std::string& serverPath, const std::wstring& sessionId) {
  std::string object = serverPath + "/nph-parvex.exe?1%0A";
  if (!sessionId.empty()) object += "+--sessionID+" + percentEncoded(PAL::toAnsiCodePage(sessionId));
  return object;
}

RequestResult SearchSubmission::buildBody() {
  const SearchParameters& p = *parameters_;
  std::string body;
  // The opening delimiter is two hyphens and the boundary; the closing one at the end has two more
  // hyphens behind it. The blank line after Content-Disposition ends the part's headers.
  body += "--" + boundary_ + "\n";
  body += "Content-Disposition: form-data; name=\"QUE\"\n";
  body += "\n";
  body += "FORMAT=Parvex generic\nFORMVER=1.01\nSEARCH=PMF\n";
  addKey(body, "REPTYPE", p.reportType == 2 ? "concise" : "Protein");
  addKey(body, "USERNAME", formValue(settings().userName));
  addKey(body, "USEREMAIL", formValue(settings().userEmail));
  addKey(body, "COM", formValue(p.title));
  addKey(body, "DB", formValue(p.database));
  addKey(body, "TAXONOMY", formValue(p.taxonomy));
  addKey(body, "CLE", formValue(p.enzyme));
  addKey(body, "PFA", formValue(p.missedCleavages));
  // Each modification gets a line of its own, so an empty list leaves the key out altogether.
  for (const std::wstring& modification : p.fixedModifications) addKey(body, "MODS", formValue(modification));
  for (const std::wstring& modification : p.variableModifications) addKey(body, "IT_MODS", formValue(modification));
  addKey(body, "TOL", PAL::formatFixed(p.peptideTolerance, 3));
  addKey(body, "TOLU", formValue(p.toleranceUnit));
  // Only polarity 1 gives "1-". An unknown polarity (-1) and a search without a peak list both go
  // out as "1+".
  const bool negative = p.peaks && p.peaks->ionPolarity() == 1;
  body += negative ? "CHARGE=1-\n" : "CHARGE=1+\n";
  addKey(body, "MASS", "Monoisotopic");
  addKey(body, "REPORT", formValue(p.reportCount));
  if (p.peaks) {
    for (const SearchPeak& peak : p.peaks->peaks()) {
      if (peak.excluded != 0) continue;
      // Mass and area stand on one line with three decimals and no key: 1234.5 and 1000 give
      // "1234.500 1000.000".
      body += PAL::formatFixed(peak.mhPlus, 3) + " " + PAL::formatFixed(peak.area, 3) + "\n";
    }
  }
  body += "\n";
  body += "--" + boundary_ + "--\n";
  body_ = std::move(body);
  return kRequestOk;
}

RequestResult SearchSubmission::run() {
  const RequestResult result = submit();
  const bool failed = isRequestError(result);
  resultText_.clear();
  if (!failed) {
    // Only the message gets the masked address. resultText_ keeps it unmasked, so mask it again
    // before showing or logging it.
    target().sendText(L"Result URL :" + maskAddressSecrets(address_), kTextInformation);
    resultText_ = address_;
  }
  // The percentage is 100 after a failure too; the state alone tells the two endings apart.
  target().postProgress(100, failed ? kStateFailed : kStateFinished);
  return result;
}

RequestResult SearchSubmission::submit() {
  boundary_ = kBoundary;
  target().postProgress(0, kStateRunning);
  target().sendText(L"Initialize Parvex Search", kTextInformation);
  HttpRequest request;
  CrackedUrl server;
  // No state is posted here; run posts the failed state for this result.
  if (!connect(request, server)) return WIZ_E_CANNOT_CONNECT;
  target().sendText(L"Contacting " + maskAddressSecrets(settings().serverUrl), kTextInformation);
  // Has to come before body_ is copied into the request below.
  buildBody();
  // A scheme other than http or https ends the search before anything is sent.
  if (server.service == ServiceType::Other) {
    target().postProgress(0, kStateFailed);
    return WIZ_E_OPEN_REQUEST;
  }
  request.method = HttpMethod::Post;
  request.url = baseUrl(server) + searchObject(server.objectPath, settings().sessionId);
  request.headers.push_back(std::string("Content-Type: multipart/form-data, boundary=") + boundary_);
  request.body = body_;
  return send(request);
}

RequestResult SearchSubmission::send(const HttpRequest& request) {
  ReplyPageReader reader(target());
  // The transfer stops when the request is cancelled (the job dialog went away) or the page
  // is no progress page.
  const HttpResponse response = HttpClient::perform(request, [this, &reader](const char* data, std::size_t size) {
    // Cancellation is asked first, so once it is set no further data reaches the reader.
    return !cancelled() && reader.feed(data, size);
  });
  if (response.stage == HttpStage::Setup || response.stage == HttpStage::Send) {
    // The code tells no reason: the transport's own text (refused, host not found, time-out)
    // goes to the log beside it.
    target().sendText(L"The search could not be sent: " + PAL::fromAnsiCodePage(response.errorText), kTextError);
    return WIZ_E_SEND_REQUEST;
  }
  // A time-out is passed on only if it struck while the reply's body was being received.
  const RequestResult result = reader.finish(response.stage == HttpStage::Body && response.timedOut);
  if (!isRequestError(result)) address_ = reader.resultAddress();
  return result;
}

}  // namespace wizard
