#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace halvorn {

// What the library needs to fetch a file from the search server: the login session id sent
// with each request, how the server is reached, the HTTP version and the time-out in
// seconds. A value type; no setter checks its value.
class pv_connection_settings {
 public:
  enum PROXY_TYPE : int32_t {
    PROXY_TYPE_NO_PROXY = 0,   // connect directly
    PROXY_TYPE_PRECONFIG = 1,  // the system's settings (default)
    PROXY_TYPE_SPECIFY = 2,    // the proxy server of these settings, bypassed for local addresses
  };
  enum HTTP_PROTOCOL : int32_t {
    HTTP_1_0 = 0,
    HTTP_1_1 = 1,
    HTTP_SYSTEM_DEFAULT = 2,  // sent as HTTP/1.1 (default)
  };

  pv_connection_settings();
  // The four texts; proxy type 1, protocol 2 and time-out 60 whatever the proxy server is.
  pv_connection_settings(std::string sessionId, std::string proxyServer, std::string proxyUsername,
                         std::string proxyPassword);
  pv_connection_settings(const pv_connection_settings& other);
  pv_connection_settings& operator=(const pv_connection_settings& other);
  virtual ~pv_connection_settings();

  void copyFrom(const pv_connection_settings* other);
  void defaultValues();

  void setSessionID(std::string sessionId);
  std::string getSessionID() const;
  // A non-empty server also sets the proxy type to 2; an empty one leaves the type alone.
  void setProxyServer(std::string proxyServer);
  std::string getProxyServer() const;
  void setProxyUsername(std::string proxyUsername);
  std::string getProxyUsername() const;
  void setProxyPassword(std::string proxyPassword);
  std::string getProxyPassword() const;
  void setProxyServerType(PROXY_TYPE type);
  PROXY_TYPE getProxyServerType() const;
  void setHttpProtocol(HTTP_PROTOCOL protocol);
  HTTP_PROTOCOL getHttpProtocol() const;
  // Bounds the connect and every wait for data of a request.
  void setConnectionTimeout(int seconds);
  int getConnectionTimeout() const;
  // Bounds a whole request, however steadily its data comes, and the reading of the file it
  // fetched (counted together from the start of the request); kDefaultRequestTimeLimit
  // (600 seconds) when not set or not above 0.
  void setRequestTimeLimit(int seconds);
  int getRequestTimeLimit() const;
  static constexpr int32_t kDefaultRequestTimeLimit = 600;
  // Asked while a request runs, at least once a second (from the requesting thread), and while
  // the fetched file is read; true ends the request, or the reading, as a failed one. Empty
  // (the default): requests run to their own limits.
  void setStopRequested(std::function<bool()> stopRequested);
  const std::function<bool()>& getStopRequested() const;
  // The largest reply a request accepts, in bytes: a larger one fails as soon as it passes
  // the bound. kDefaultMaxReplyBytes (4 MiB, far above any configuration file the server
  // hands out) when not set or 0; a caller may raise it up to kLargestMaxReplyBytes, never
  // beyond.
  void setMaxReplyBytes(std::size_t bytes);
  std::size_t getMaxReplyBytes() const;
  static constexpr std::size_t kDefaultMaxReplyBytes = 4u * 1024u * 1024u;
  static constexpr std::size_t kLargestMaxReplyBytes = 128u * 1024u * 1024u;
  // The most entries (records of a list file, databases of the main configuration file) a
  // file read through these settings may hold: the reading stops with an error as soon as one
  // more is met. kDefaultMaxEntries when not set or not above 0; a caller may raise it.
  void setMaxEntries(int32_t entries);
  int32_t getMaxEntries() const;
  static constexpr int32_t kDefaultMaxEntries = 100000;
  // "user:password" when both are set, else the user name alone (possibly empty).
  std::string getProxyUserAndPassword() const;

 private:
  std::string sessionId_;
  std::string proxyServer_;
  std::string proxyUsername_;
  std::string proxyPassword_;
  PROXY_TYPE proxyType_ = PROXY_TYPE_PRECONFIG;
  HTTP_PROTOCOL httpProtocol_ = HTTP_SYSTEM_DEFAULT;
  int32_t connectionTimeout_ = 60;
  int32_t requestTimeLimit_ = kDefaultRequestTimeLimit;
  std::function<bool()> stopRequested_;
  std::size_t maxReplyBytes_ = kDefaultMaxReplyBytes;
  int32_t maxEntries_ = kDefaultMaxEntries;
};

}  // namespace halvorn
