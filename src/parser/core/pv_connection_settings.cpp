/*
 * Holds the values a caller sets before a fetch and hands them back through getters; nothing here
 * opens a connection. Bounds are normalised at different points: the reply size and entry count
 * when they are set, the request time limit when it is read. Nothing locks the members, so a
 * change made while another thread reads them needs outside synchronisation.
 */
#include "core/pv_connection_settings.h"

#include <utility>

namespace halvorn {

pv_connection_settings::pv_connection_settings() = default;

// The proxy type keeps its member default even with a non-empty server, because the text goes
// straight into the member and not through setProxyServer.
pv_connection_settings::pv_connection_settings(std::string sessionId, std::string proxyServer,
                                               std::string proxyUsername, std::string proxyPassword)
    : sessionId_(std::move(sessionId)),
      proxyServer_(std::move(proxyServer)),
      proxyUsername_(std::move(proxyUsername)),
      proxyPassword_(std::move(proxyPassword)) {}

// Copies the stop callback too, so whatever it captured by reference or pointer must outlive each
// copy.
pv_connection_settings::pv_connection_settings(const pv_connection_settings& other) = default;
pv_connection_settings& pv_connection_settings::operator=(const pv_connection_settings& other) = default;
pv_connection_settings::~pv_connection_settings() = default;

void pv_connection_settings::copyFrom(const pv_connection_settings* other) {
  if (other != nullptr && other != this) *this = *other;
}

// Also drops the session id, the proxy login and the stop callback.
void pv_connection_settings::defaultValues() { *this = pv_connection_settings(); }

void pv_connection_settings::setSessionID(std::string sessionId) { sessionId_ = std::move(sessionId); }
std::string pv_connection_settings::getSessionID() const { return sessionId_; }

void pv_connection_settings::setProxyServer(std::string proxyServer) {
  proxyServer_ = std::move(proxyServer);
  // Tests the member, as the parameter has been moved from. This overwrites an earlier
  // setProxyServerType, so a different type must be set after the server.
  if (!proxyServer_.empty()) proxyType_ = PROXY_TYPE_SPECIFY;
}
std::string pv_connection_settings::getProxyServer() const { return proxyServer_; }

void pv_connection_settings::setProxyUsername(std::string proxyUsername) { proxyUsername_ = std::move(proxyUsername); }
std::string pv_connection_settings::getProxyUsername() const { return proxyUsername_; }

void pv_connection_settings::setProxyPassword(std::string proxyPassword) { proxyPassword_ = std::move(proxyPassword); }
std::string pv_connection_settings::getProxyPassword() const { return proxyPassword_; }

void pv_connection_settings::setProxyServerType(PROXY_TYPE type) { proxyType_ = type; }
pv_connection_settings::PROXY_TYPE pv_connection_settings::getProxyServerType() const { return proxyType_; }

void pv_connection_settings::setHttpProtocol(HTTP_PROTOCOL protocol) { httpProtocol_ = protocol; }
pv_connection_settings::HTTP_PROTOCOL pv_connection_settings::getHttpProtocol() const { return httpProtocol_; }

void pv_connection_settings::setConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }
int pv_connection_settings::getConnectionTimeout() const { return connectionTimeout_; }

void pv_connection_settings::setRequestTimeLimit(int seconds) { requestTimeLimit_ = seconds; }

void pv_connection_settings::setStopRequested(std::function<bool()> stopRequested) {
  stopRequested_ = std::move(stopRequested);
}
// The reference follows later setStopRequested calls and dies with this object; test it for empty
// before calling, since an empty std::function throws.
const std::function<bool()>& pv_connection_settings::getStopRequested() const { return stopRequested_; }
int pv_connection_settings::getRequestTimeLimit() const {
  // The member keeps the raw number: after setting -5 this returns 600.
  return requestTimeLimit_ > 0 ? requestTimeLimit_ : kDefaultRequestTimeLimit;
}

void pv_connection_settings::setMaxReplyBytes(std::size_t bytes) {
  // 0 gives 4 MiB, 200 MiB is cut to 128 MiB, and 1 byte stays 1.
  maxReplyBytes_ = bytes == 0 ? kDefaultMaxReplyBytes : bytes > kLargestMaxReplyBytes ? kLargestMaxReplyBytes : bytes;
}
std::size_t pv_connection_settings::getMaxReplyBytes() const { return maxReplyBytes_; }

void pv_connection_settings::setMaxEntries(int32_t entries) { maxEntries_ = entries > 0 ? entries : kDefaultMaxEntries; }
int32_t pv_connection_settings::getMaxEntries() const { return maxEntries_; }

std::string pv_connection_settings::getProxyUserAndPassword() const {
  // A password without a user name is dropped, and the result is then empty.
  if (!proxyUsername_.empty() && !proxyPassword_.empty()) return proxyUsername_ + ":" + proxyPassword_;
  return proxyUsername_;
}

}  // namespace halvorn
