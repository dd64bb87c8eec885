/*
 * Fetches one address over HTTP with the access settings of a server entry and delivers the reply
 * as text or as bytes. transferFor turns the entry into a transfer, get runs it and records
 * status, error text and failed flag, and getText and download wrap get for the two kinds of
 * delivery. Those results are reset at the start of each get, so they describe the latest one. The
 * cancel flag is atomic and may be set from another thread; the other results have no such
 * protection.
 */
#include "server/http_get_request.h"

#include <cstring>

#include "platform/com/bstr_holder.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "platform/com/safearray.h"
#include "streamkitapi_idl.h"

#include "pal/ansi_code_page.h"
#include "pal/utf8_lenient.h"
#include "platform/http/http_client.h"
#include "server/server_request.h"
#include "app/wizard_text.h"

namespace wizard {

using plat::http::HttpClient;
using plat::http::HttpRequest;
using plat::http::HttpResponse;
using plat::http::HttpStage;
using plat::http::HttpVersion;
using plat::http::ProxyMode;

namespace {

constexpr int kDefaultTimeoutSeconds = 60;

// "<local>" of the named proxy: host names without a dot are reached directly.
bool isLocalName(const std::string& url) {
  CrackedUrl parts;
  return ServerRequest::crackUrl(url, parts) && parts.host.find('.') == std::string::npos &&
         parts.host.find(':') == std::string::npos;
}

}  // namespace

HttpGetRequest::HttpGetRequest(std::shared_ptr<const ServerEntry> entry, std::shared_ptr<ApplicationLog> log)
    : entry_(std::move(entry)), log_(std::move(log)) {}

HttpRequest HttpGetRequest::transferFor(const std::string& url) const {
  HttpRequest request;
  request.url = url;
  request.userAgent = "Strovel";
  request.version = entry_->httpMode() == 0 ? HttpVersion::Http10 : HttpVersion::Http11;
  request.proxy.bypass.clear();
  // The entry's numbering is 0 direct, 2 named proxy and anything else the system settings; it
  // differs from WizardPreferences::httpAccess, which runs from 1 to 3.
  if (entry_->accessMode() == 0) {
    request.proxy.mode = ProxyMode::Direct;
  } else if (entry_->accessMode() == 2) {
    request.proxy.mode = isLocalName(url) ? ProxyMode::Direct : ProxyMode::Named;
    request.proxy.server = PAL::toAnsiCodePage(entry_->proxyServer());
  } else {
    request.proxy.mode = ProxyMode::System;
  }
  const int seconds = entry_->timeoutSeconds() > 0 ? entry_->timeoutSeconds() : kDefaultTimeoutSeconds;
  request.connectTimeoutSeconds = seconds;
  request.idleTimeoutSeconds = seconds;
  // The total limit equals the idle limit, so a server that keeps sending a few bytes at a time
  // still cannot stretch the transfer.
  request.totalTimeoutSeconds = seconds;
  // The lambda holds this, so the returned request must not be used after this object is gone.
  request.stopRequested = [this] { return cancelled(); };
  return request;
}

void HttpGetRequest::logMasked(int32_t level, const std::wstring& message) {
  if (log_) log_->add(level, maskAddressSecrets(message));
}

std::wstring HttpGetRequest::loggedExcerpt(const std::wstring& reply) {
  if (reply.size() <= kLoggedReplyCharacters) return reply;
  // A reply of 2500 characters is logged as its first 2000 followed by "... (500 more
  // characters)".
  return reply.substr(0, kLoggedReplyCharacters) + L"... (" + std::to_wstring(reply.size() - kLoggedReplyCharacters) +
         L" more characters)";
}

HRESULT HttpGetRequest::get(const std::wstring& url, const std::wstring& displayUrl, std::wstring* text,
                            const ByteSink& bytes) {
  // The cancel flag is not reset with the rest: once cancelled, the object also stops its later
  // transfers.
  failed_ = false;
  statusCode_ = 200;
  statusText_.clear();
  errorText_.clear();
  logMasked(kLogInfo, L"Open URL '" + (displayUrl.empty() ? url : displayUrl) + L"'");
  std::string received;
  bool tooLarge = false;
  const HttpResponse response =
      HttpClient::perform(transferFor(PAL::toAnsiCodePage(url)), [&](const char* data, std::size_t size) {
        if (text != nullptr) {
          // received never grows past the limit, so the subtraction cannot wrap. With 262000 bytes
          // held, 144 are left of 262144, and a block of 200 is refused whole and ends the
          // transfer.
          if (size > kMaxTextReplyBytes - received.size()) {
            tooLarge = true;
            return false;
          }
          received.append(data, size);
        }
        if (bytes) bytes(data, size);
        return true;
      });
  // No status line arrived, so statusCode_ still holds the 200 set above; the failed flag is what
  // tells this case from a success.
  if (response.stage == HttpStage::Setup || response.stage == HttpStage::Send) {
    failed_ = true;
    // The transfer's text may quote the URL's bytes (Windows-1252), which need not be UTF-8.
    errorText_ = PAL::utf8ToWideLenient(response.errorText);
    if (cancelled()) errorText_ = L"request cancelled";
    if (log_)
      log_->addInternetError(kLogError, L"InternetOpenURL ('%s')", 0, maskAddressSecrets(errorText_), L"");
  } else {
    statusCode_ = response.statusCode;
    statusText_ = PAL::fromAnsiCodePage(response.statusText);
    // Filled on success too, for instance "http 200:OK", so a non-empty error text does not by
    // itself mean failure.
    errorText_ = L"http " + std::to_wstring(statusCode_) + L":" + statusText_;
    // Success is exactly 200; other 2xx codes such as 204 fail as well.
    if (statusCode_ != 200) {
      logMasked(kLogInfo, L"Http error (" + std::to_wstring(statusCode_) + L") = (" + statusText_ + L")");
      failed_ = true;
    }
    if (response.stage != HttpStage::Done) {
      // The body broke off after the status line: its own failure is the error, not the status.
      failed_ = true;
      if (tooLarge)
        errorText_ = L"reply larger than " + std::to_wstring(kMaxTextReplyBytes) + L" bytes";
      else if (cancelled())
        errorText_ = L"request cancelled";
      else
        errorText_ = PAL::utf8ToWideLenient(response.errorText);
      logMasked(kLogError, L"InternetReadFile ('" + errorText_ + L"')");
    }
  }
  // The text is set after a failure too, with whatever arrived before the break; an oversized
  // reply gives an empty text instead of a cut one.
  if (text != nullptr) {
    *text = tooLarge ? std::wstring() : PAL::fromAnsiCodePage(received);
    // Masking comes before the excerpt is cut, so that it sees whole lines.
    logMasked(kLogInfo, L"Return (\"" + loggedExcerpt(maskSessionIdLines(*text)) + L"\");");
  }
  return failed_ ? E_FAIL : S_OK;
}

std::wstring HttpGetRequest::getText(const std::wstring& url, const std::wstring& displayUrl) {
  std::wstring text;
  get(url, displayUrl, &text, ByteSink());
  return text;
}

}  // namespace wizard

namespace wizard {
namespace {

// Open flags of the file stream: write, truncate and create.
constexpr LONG kWriteTruncateCreate = 26;
constexpr LONG kStreamOpWrite = 2;

// A COM failure of the stream, raised as the system's own error.
void check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw DownloadStreamError(hr, what);
}

// Hands `size` bytes to the stream as one array of unsigned bytes.
void writeBytes(IByteStreamIO& io, const char* data, std::size_t size) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
  if (array == nullptr) throw DownloadStreamError(E_OUTOFMEMORY, "SafeArrayCreateVector");
  void* target = nullptr;
  if (SUCCEEDED(SafeArrayAccessData(array, &target))) {
    std::memcpy(target, data, size);
    SafeArrayUnaccessData(array);
  }
  const HRESULT hr = io.WriteBytes(&array);
  // Destroyed before the check, because check throws and the array would leak.
  SafeArrayDestroy(array);
  check(hr, "WriteBytes");
}

}  // namespace

// The message names the call, as in "Open failed"; the HRESULT travels separately in code().
DownloadStreamError::DownloadStreamError(HRESULT code, const std::string& call)
    : std::runtime_error(call + " failed"), code_(code) {}

HRESULT HttpGetRequest::download(const std::wstring& path, const std::wstring& url, const std::wstring& displayUrl) {
  com::ComPtr<IFileIOStream> file;
  check(CoCreateInstance(CLSID_FileIOStream, nullptr, CLSCTX_ALL, com::InterfaceId<IFileIOStream>::value(),
                         file.putVoid()),
        "CoCreateInstance");
  if (!file) throw DownloadStreamError(E_POINTER, "CoCreateInstance");
  com::BstrHolder filePath(path);
  // The file is emptied before the request goes out, so a failed GET does not leave the old
  // content in place.
  check(file->Open(filePath.get(), kWriteTruncateCreate), "Open");
  auto io = com::ComPtr<IByteStreamIO>::queryFrom(file.get());
  auto signal = com::ComPtr<IByteStreamSignal>::queryFrom(file.get());
  // The begin and end signals are sent only when the file object offers the signal interface; both
  // depend on the same pointer, so they stay paired.
  if (signal) check(signal->BeginStreamOp(kStreamOpWrite), "BeginStreamOp");
  // With a null text the size limit of get does not apply, so a download is bounded by the
  // time-out alone.
  const HRESULT result = get(url, displayUrl, nullptr, [&io](const char* data, std::size_t size) {
    if (io) writeBytes(*io.get(), data, size);
  });
  // An HTTP failure comes back as a code, not an exception, so the stream is ended and closed for
  // it as well before the code is returned.
  if (signal) check(signal->EndStreamOp(VARIANT_TRUE), "EndStreamOp");
  check(file->Close(), "Close");
  return result;
}

}  // namespace wizard
