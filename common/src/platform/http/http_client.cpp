/*
 * Carries out one HTTP request per call as a blocking libcurl transfer on a handle of its own.
 * perform sets the options, then libcurl calls onHeader, onBody and onProgress, which share the
 * Transfer on perform's stack and note there why they ended it. After the transfer perform turns
 * those notes and the curl code into an HttpResponse, or rethrows what the sink threw. fetch is
 * perform with a sink that collects the body up to a limit. The request, the sink and the header
 * list must stay alive until the transfer has ended, because libcurl and the Transfer hold
 * pointers into them.
 */
#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>

namespace plat {
namespace http {
namespace {

// call_once makes threads that start their first transfers together wait until the global set-up
// is complete.
void initialiseLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// State shared with the callbacks of one transfer.
struct Transfer {
  const HttpClient::BodySink* sink = nullptr;
  std::exception_ptr sinkFailure;
  bool stoppedByReceiver = false;
  const std::function<bool()>* stopRequested = nullptr;
  bool statusSeen = false;
  std::string statusText;
  // The idle watchdog: the transfer ends when no byte moved for `idleLimit`.
  std::chrono::steady_clock::duration idleLimit{};
  // The clock starts when the Transfer is made, so the connect and the wait for the first byte
  // count as idle time too.
  std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
  curl_off_t lastDown = 0;
  curl_off_t lastUp = 0;
  bool idleExpired = false;
};

// Called by libcurl at least once a second while a transfer runs.
int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->stopRequested != nullptr && (*transfer->stopRequested)()) {
    transfer->stoppedByReceiver = true;
    return 1;  // ends the transfer
  }
  const auto now = std::chrono::steady_clock::now();
  // Any change counts as activity, not only growth, so counters that start again for a new request
  // of the same transfer do not look idle.
  if (downloaded != transfer->lastDown || uploaded != transfer->lastUp) {
    transfer->lastDown = downloaded;
    transfer->lastUp = uploaded;
    transfer->lastActivity = now;
    return 0;
  }
  // A limit of zero means that only stopRequested is wanted. With a limit of 30 seconds and the
  // last byte at second 10, the transfer goes on at second 40 and ends at the first call after it.
  if (transfer->idleLimit.count() == 0 || now - transfer->lastActivity <= transfer->idleLimit) return 0;
  transfer->idleExpired = true;
  return 1;  // ends the transfer
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // tolower is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the casts.
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

// "HTTP/1.1 404 Not Found\r\n" gives "Not Found".
std::string reasonPhrase(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  const std::size_t afterVersion = line.find(' ');
  if (afterVersion == std::string_view::npos) return {};
  // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the phrase starts at 13. A line
  // that ends after the code, as "HTTP/2 200", gives an empty phrase.
  const std::size_t afterCode = line.find(' ', afterVersion + 1);
  if (afterCode == std::string_view::npos) return {};
  return std::string(line.substr(afterCode + 1));
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // Each status line replaces the text of the one before, so after a redirect or an interim 100
  // reply the text of the last response remains.
  if (startsWithNoCase(line, "HTTP/")) {
    transfer->statusSeen = true;
    transfer->statusText = reasonPhrase(line);
  }
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  try {
    if (!(*transfer->sink)(data, bytes)) {
      transfer->stoppedByReceiver = true;
      // A count other than the one given makes libcurl end the transfer with a write error; the
      // flag lets perform tell this stop from a real failure.
      return 0;
    }
  } catch (...) {
    // Exceptions must not unwind through libcurl: keep it and rethrow after the transfer.
    transfer->sinkFailure = std::current_exception();
    return 0;
  }
  return bytes;
}

long curlVersion(HttpVersion version) {
  switch (version) {
    case HttpVersion::Http10: return CURL_HTTP_VERSION_1_0;
    case HttpVersion::Http11: return CURL_HTTP_VERSION_1_1;
    case HttpVersion::Default: break;
  }
  // Leaves the choice of the version to libcurl.
  return CURL_HTTP_VERSION_NONE;
}

void setProxy(CURL* curl, const HttpProxy& proxy) {
  if (proxy.mode == ProxyMode::Direct ||
      (proxy.mode == ProxyMode::Named && proxy.server.empty())) {
    // An empty proxy string also switches off a proxy named in the environment variables, which
    // leaving the option unset would not do.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    return;
  }
  if (proxy.mode == ProxyMode::Named) {
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.server.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, proxy.bypass.c_str());
  }
  // In a mode that is neither Direct nor Named no proxy is set, so libcurl takes it from the
  // environment; the user name and password apply to that one too.
  if (!proxy.userName.empty()) {
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.userName.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
  }
}

void setTimeouts(CURL* curl, const HttpRequest& request, Transfer& transfer) {
  if (request.connectTimeoutSeconds > 0)
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeoutSeconds));
  // Every wait for the next byte is bounded, however slowly the bytes before it came.
  if (request.idleTimeoutSeconds > 0) transfer.idleLimit = std::chrono::seconds(request.idleTimeoutSeconds);
  if (request.stopRequested) transfer.stopRequested = &request.stopRequested;
  // The progress callback serves both the idle limit and the stop request. libcurl calls it only
  // with NOPROGRESS at 0, so either wish switches it on.
  if (request.idleTimeoutSeconds > 0 || request.stopRequested) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  if (request.totalTimeoutSeconds > 0)
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(request.totalTimeoutSeconds));
}

void setRedirects(CURL* curl, const HttpRequest& request) {
  if (!request.followRedirects) return;
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
  // A request that starts with https may be redirected only to https, so a redirect cannot move it
  // to plain http; one that starts with http may go to either.
  const bool secure = startsWithNoCase(request.url, "https:");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
}

void setSecurity(CURL* curl, const HttpRequest& request) {
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Both checks are needed: VERIFYPEER tests the certificate's chain, and VERIFYHOST at 2 tests
  // that the certificate is for the host asked.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
}

HeaderList buildHeaders(const HttpRequest& request) {
  curl_slist* list = nullptr;
  for (const std::string& header : request.headers) list = curl_slist_append(list, header.c_str());
  // No "Expect: 100-continue" round trip before a POST body.
  if (request.method == HttpMethod::Post) list = curl_slist_append(list, "Expect:");
  // A name with nothing after the colon, as in "Expect:", removes the header that libcurl would
  // add itself. The list is null when there are no headers, and perform then sets no option.
  return HeaderList(list);
}

std::string errorTextOf(CURLcode code, const char* errorBuffer) {
  if (errorBuffer[0] != '\0') return errorBuffer;
  return curl_easy_strerror(code);
}

}  // namespace

HttpResponse HttpClient::perform(const HttpRequest& request, const BodySink& sink) {
  initialiseLibraryOnce();
  HttpResponse response;
  EasyHandle handle(curl_easy_init());
  if (!handle) {
    response.errorText = "cannot create a transfer";
    return response;
  }
  CURL* curl = handle.get();
  Transfer transfer;
  transfer.sink = &sink;
  // Starts as zeros, so an empty first byte later tells errorTextOf that libcurl wrote no details
  // and the general text of the code is to be used.
  char errorBuffer[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // Without this a proxy's reply to CONNECT would reach onHeader and set statusSeen before the
  // server itself has answered.
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, curlVersion(request.version));
  if (!request.userAgent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
  if (!request.userName.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, request.userName.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
  }
  setProxy(curl, request.proxy);
  setTimeouts(curl, request, transfer);
  setRedirects(curl, request);
  setSecurity(curl, request);
  HeaderList headers = buildHeaders(request);
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  if (request.method == HttpMethod::Post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The size is given explicitly so that a body with zero bytes in it is sent whole. POSTFIELDS
    // keeps only the pointer, so request.body must not change during the transfer.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
  }

  const CURLcode code = curl_easy_perform(curl);
  // Comes before the response is filled: a sink that threw gives the caller its exception and no
  // response. The handle and the header list are freed as the exception leaves.
  if (transfer.sinkFailure) std::rethrow_exception(transfer.sinkFailure);

  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  response.statusCode = static_cast<int>(status);
  response.statusText = transfer.statusText;
  if (code == CURLE_OK) {
    response.stage = HttpStage::Done;
    return response;
  }
  // A status line seen means that the failure came after the server began to answer; otherwise it
  // counts as a failure to send.
  response.stage = transfer.statusSeen ? HttpStage::Body : HttpStage::Send;
  if (transfer.stoppedByReceiver)
    response.errorText = "transfer stopped by the receiver";
  else if (transfer.idleExpired)
    response.errorText = "no data for " + std::to_string(request.idleTimeoutSeconds) + " seconds";
  else
    response.errorText = errorTextOf(code, errorBuffer);
  // An idle stop reaches here as an aborted callback, not as a timeout code, so its flag is asked
  // too.
  response.timedOut = transfer.idleExpired || code == CURLE_OPERATION_TIMEDOUT;
  return response;
}

HttpResponse HttpClient::fetch(const HttpRequest& request, std::string& body, std::size_t maxBytes) {
  bool tooLarge = false;
  const BodySink collect = [&](const char* data, std::size_t size) {
    // Text already in body counts towards the limit. With maxBytes 10 and 8 bytes held there is
    // room for 2, so a piece of 3 is refused whole. The min keeps the subtraction from wrapping
    // when body is already longer than the limit.
    if (size > maxBytes - std::min(maxBytes, body.size())) {
      tooLarge = true;
      return false;
    }
    body.append(data, size);
    return true;
  };
  HttpResponse response = perform(request, collect);
  // Replaces the general "stopped by the receiver" text; body keeps the pieces taken before the
  // refused one.
  if (tooLarge) response.errorText = "reply larger than " + std::to_string(maxBytes) + " bytes";
  return response;
}

}  // namespace http
}  // namespace plat
