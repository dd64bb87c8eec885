#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/application_log.h"
#include "platform/http/http_request.h"
#include "platform/win/win_types.h"
#include "server/server_entry.h"

namespace wizard {

// A failed call on the file stream of a download.
class DownloadStreamError : public std::runtime_error {
 public:
  DownloadStreamError(HRESULT code, const std::string& call);
  HRESULT code() const { return code_; }

 private:
  HRESULT code_;
};

// A GET of one URL with the access settings of a server entry (agent "Strovel"), whose reply
// becomes a text or is written into a file. Failures set the failed flag and the error text
// and give E_FAIL; they are never thrown. Every step is logged, with the user information of
// addresses and session ids masked.
//
// The entry's time-out (60 s when 0 or less) bounds the connect, every wait for data and the
// whole transfer. A text reply may hold at most kMaxTextReplyBytes: the server's scripts answer
// in a few lines, so a larger reply is refused (failed, with its own error text) and only a
// bounded excerpt of any reply reaches the log.
class HttpGetRequest {
 public:
  static constexpr std::size_t kMaxTextReplyBytes = 256 * 1024;
  static constexpr std::size_t kLoggedReplyCharacters = 2000;

  // Receives the reply's bytes block by block, unchanged.
  using ByteSink = std::function<void(const char* data, std::size_t size)>;

  HttpGetRequest(std::shared_ptr<const ServerEntry> entry, std::shared_ptr<ApplicationLog> log);

  // The core GET: the reply as text into `text` and/or as bytes into `bytes` (either may be
  // empty). `displayUrl` is what the log shows in place of `url` (empty: the URL).
  HRESULT get(const std::wstring& url, const std::wstring& displayUrl, std::wstring* text, const ByteSink& bytes);
  std::wstring getText(const std::wstring& url, const std::wstring& displayUrl);
  // Writes the reply's bytes into the file at `path` through a file stream object, replacing
  // whatever the file held. A failure of the stream object throws DownloadStreamError.
  HRESULT download(const std::wstring& path, const std::wstring& url, const std::wstring& displayUrl);

  int32_t statusCode() const { return statusCode_; }
  const std::wstring& statusText() const { return statusText_; }
  const std::wstring& errorText() const { return errorText_; }
  bool failed() const { return failed_; }
  // The entry's time-out in seconds (0 or less: the default of 60).
  int32_t timeoutSeconds() const { return entry_->timeoutSeconds(); }

  // The transfer of `url` with the entry's settings; it stops once cancel was called.
  plat::http::HttpRequest transferFor(const std::string& url) const;

  // Asks a running GET to stop (from any thread): it ends within about a second and fails.
  void cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

  // What the log shows of a reply: at most kLoggedReplyCharacters of it, followed by how many
  // characters were left out.
  static std::wstring loggedExcerpt(const std::wstring& reply);

 private:
  void logMasked(int32_t level, const std::wstring& message);

  std::shared_ptr<const ServerEntry> entry_;
  std::shared_ptr<ApplicationLog> log_;
  int32_t statusCode_ = 200;
  std::wstring statusText_;
  std::wstring errorText_;
  bool failed_ = false;
  std::atomic<bool> cancelled_{false};
};

}  // namespace wizard
