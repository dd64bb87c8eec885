/*
 * Sends the library's GET requests and turns failures into entries of the caller's error list. The
 * configuration getters go through configRequest, which builds the script's address, to getURL;
 * that splits the address with parseUrl, has buildRequest combine the parts with the settings, and
 * runs the fetch. The body lands in result_, which the next fetch empties, so it must be read
 * before asking again. An error already in the list stops a request before it is sent.
 */
#include "core/pv_http_client.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <exception>

#include "platform/http/http_client.h"
#include "platform/http/url_masking.h"
#include "core/pv_url_encoding.h"
#include "core/pv_zip.h"

namespace halvorn {
namespace {

using plat::http::HttpClient;
using plat::http::HttpRequest;
using plat::http::HttpResponse;
using plat::http::HttpStage;
using plat::http::HttpVersion;
using plat::http::ProxyMode;

constexpr const char* kAgent = "pvparser wininet 1.0";
constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
constexpr int kDefaultTimeoutSeconds = 60;

bool startsWithNoCase(const std::string& text, const char* prefix) {
  const std::size_t length = std::strlen(prefix);
  if (text.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Leaving out ':', '@', '/' and control characters keeps a host from adding a port, a user or a
// line break to the URL that buildRequest joins. A bracketed IPv6 literal is refused too.
bool isHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

bool isValidHost(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host) {
    if (!isHostCharacter(c)) return false;
  }
  return true;
}

// The leading decimal digits of `text` as a port; 0 when there are none or out of range.
int readPort(const std::string& text) {
  // Text behind the digits is ignored: "8080x" gives 8080. "70000", "-1" and an empty text give 0,
  // on which parseUrl takes the scheme's default port.
  int port = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), port);
  if (result.ec != std::errc() || port <= 0 || port > 65535) return 0;
  return port;
}

// The object as sent: bytes that cannot stand in a request line are escaped, the rest is kept.
std::string requestObject(const std::string& object) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char c : object) {
    // A '%' passes unchanged, so an object already encoded is not encoded twice; '#' would
    // otherwise start a fragment. "a b#c" becomes "a%20b%23c".
    if (c <= 0x20 || c >= 0x7F || c == '#') {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0x0F];
    } else {
      escaped += static_cast<char>(c);
    }
  }
  return escaped;
}

HttpRequest buildRequest(const pv_http_client::url_parts& parts, const pv_connection_settings& settings) {
  HttpRequest request;
  // The "/" is put back here because parseUrl leaves it out of the object.
  request.url = std::string(parts.secure ? "https://" : "http://") + parts.host + ":" + std::to_string(parts.port) +
                "/" + requestObject(parts.object);
  request.userAgent = kAgent;
  request.version = settings.getHttpProtocol() == pv_connection_settings::HTTP_1_0 ? HttpVersion::Http10
                                                                                   : HttpVersion::Http11;
  request.headers = {"Pragma: no-cache", "Cache-Control: no-cache"};
  request.userName = parts.userName;
  request.password = parts.password;
  // A time-out of zero or less becomes 60 seconds, and the one value bounds both connecting and
  // idling; the limit on the whole request is passed on separately.
  const int timeout = settings.getConnectionTimeout() > 0 ? settings.getConnectionTimeout() : kDefaultTimeoutSeconds;
  request.connectTimeoutSeconds = timeout;
  request.idleTimeoutSeconds = timeout;
  request.totalTimeoutSeconds = settings.getRequestTimeLimit();
  request.stopRequested = settings.getStopRequested();
  request.followRedirects = true;

  switch (settings.getProxyServerType()) {
    case pv_connection_settings::PROXY_TYPE_NO_PROXY: request.proxy.mode = ProxyMode::Direct; break;
    case pv_connection_settings::PROXY_TYPE_SPECIFY:
      request.proxy.mode = ProxyMode::Named;
      request.proxy.server = settings.getProxyServer();
      break;
    default: request.proxy.mode = ProxyMode::System; break;
  }
  // The proxy login goes to the system's proxy as well as to a named one; without a user name the
  // password is left out too.
  if (request.proxy.mode != ProxyMode::Direct && !settings.getProxyUsername().empty()) {
    request.proxy.userName = settings.getProxyUsername();
    request.proxy.password = settings.getProxyPassword();
  }
  return request;
}

}  // namespace

pv_http_client::pv_http_client(pv_errs* errs, const pv_connection_settings* settings) : errs_(errs) {
  if (settings != nullptr) settings_.copyFrom(settings);
}

const std::string& pv_http_client::getResult() const { return result_; }

bool pv_http_client::parseUrl(const std::string& url, url_parts& parts) {
  parts = url_parts();
  parts.secure = startsWithNoCase(url, "https://");
  const plat::http::UrlAuthority split = plat::http::splitAuthority(url);
  if (!split.found || split.end == url.size()) return false;
  for (std::size_t i = 0; i + 3 < split.begin; ++i)
    parts.scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(url[i]))));
  if (split.hasUserInfo) {
    parts.userName = url.substr(split.begin, split.userEnd - split.begin);
    parts.password = url.substr(split.passwordBegin, split.passwordEnd - split.passwordBegin);
  }
  const std::size_t slash = split.end;
  std::string authority = url.substr(split.hostBegin, slash - split.hostBegin);
  const std::size_t colon = authority.find(':');
  parts.host = authority.substr(0, colon);
  const int port = colon == std::string::npos ? 0 : readPort(authority.substr(colon + 1));
  parts.port = port != 0 ? port : (parts.secure ? kHttpsPort : kHttpPort);
  parts.object = url.substr(slash + 1);
  return isValidHost(parts.host);
}

std::string pv_http_client::getErrorText(const std::string& url, const std::string& function) const {
  const std::string why = lastFailure_.empty() ? std::string("(Error: 0)") : lastFailure_;
  return why + ", with URL:" + plat::http::maskUrlSecrets(url) + ", calling:" + function;
}

bool pv_http_client::getURL(const char* url) {
  // Emptied before the first test, so that a refused call cannot leave an earlier body to be taken
  // for its own.
  result_.clear();
  lastFailure_.clear();
  if (errs_ == nullptr || !errs_->isValid()) return false;
  const std::string address = url == nullptr ? std::string() : std::string(url);
  url_parts parts;
  if (!parseUrl(address, parts)) {
    errs_->setError(2305, "invalid url");
    return false;
  }
  HttpResponse response;
  try {
    response = HttpClient::fetch(buildRequest(parts, settings_), result_, settings_.getMaxReplyBytes());
  } catch (const std::exception& failure) {
    lastFailure_ = failure.what();
    errs_->setError(2305, getErrorText(address, "InternetReadFile").c_str());
    return false;
  }
  // Must be set before the getErrorText calls below, which read it. Setup and sending are judged
  // before the status, since a request that failed there has no reply to judge.
  lastFailure_ = response.errorText;
  if (response.stage == HttpStage::Setup) {
    errs_->setError(2308, getErrorText(address, "InternetOpen").c_str());
    return false;
  }
  if (response.stage == HttpStage::Send) {
    errs_->setError(2305, getErrorText(address, "HttpSendRequest").c_str());
    return false;
  }
  if (response.statusCode == 0) {
    errs_->setError(2305, getErrorText(address, "HttpQueryInfo").c_str());
  } else if (response.statusCode != 200) {
    const std::string status = "http " + std::to_string(response.statusCode) + ":" + response.statusText;
    errs_->setError(2305, status.c_str());
    return false;
  }
  // Status 200 alone is not enough: a reply whose reading did not reach Done counts as failed.
  if (response.stage != HttpStage::Done) {
    errs_->setError(2305, getErrorText(address, "InternetQueryDataAvailable").c_str());
    return false;
  }
  return true;
}

bool pv_http_client::configRequest(const char* base, const char* kind) {
  const std::string address = base == nullptr ? std::string() : std::string(base);
  if (address.size() <= 7) {
    if (errs_ != nullptr) errs_->setError(2306, plat::http::maskUrlSecrets(address).c_str());
    return false;
  }
  std::string url = address;
  if (url.back() != '/') url += '/';
  url += "get_params.pl?Show=";
  url += kind;
  // The id is joined percent-encoded, as the login requests send it: a blank, "&" or "#" in
  // it would otherwise end it or add a parameter of its own.
  if (!settings_.getSessionID().empty()) url += "&sessionID=" + encodeUrlValue(settings_.getSessionID());
  return getURL(url.c_str());
}

bool pv_http_client::getParvexDat(const char* base) { return configRequest(base, "PV_PARVEX_DAT"); }
bool pv_http_client::getEnzymes(const char* base) { return configRequest(base, "PV_ENZYMES"); }
bool pv_http_client::getFragmentationRules(const char* base) { return configRequest(base, "PV_FRAGMENTATION_RULES"); }
bool pv_http_client::getMasses(const char* base) { return configRequest(base, "PV_MASSES"); }
bool pv_http_client::getTaxonomy(const char* base) { return configRequest(base, "PV_TAXONOMY"); }
bool pv_http_client::getQuantitationXml(const char* base) { return configRequest(base, "PV_QUANTITATIONXML"); }

bool pv_http_client::getModFile(const char* base, bool substitutions) {
  return configRequest(base, substitutions ? "PV_SUBSTITUTIONS" : "PV_MOD_FILE");
}

// The reply bound of the settings holds for what the reply unpacks to as well: a small packed
// reply may stand for up to 100 MB of text. The stated length is looked at before anything is
// unpacked, and the unpacker never makes more than it states.
bool pv_http_client::getUnimodXml(const char* base) {
  if (!configRequest(base, "PV_UNIMODXML_COMPRESSED")) return false;
  if (result_.size() >= 4) {
    uint32_t stated = 0;
    // The length is stored low byte first, so the bytes are taken from index 3 down: 00 00 01 00
    // gives 65536. The cast keeps a byte above 0x7F from being sign-extended over the higher bits.
    for (int i = 3; i >= 0; --i) stated = stated << 8 | static_cast<unsigned char>(result_[static_cast<std::size_t>(i)]);
    const std::size_t bound = settings_.getMaxReplyBytes();
    if (stated > bound) {
      result_.clear();
      // errs_ needs no test here: configRequest returns true only through getURL, which refuses a
      // null list.
      errs_->setError(2305, ("unpacked reply of " + std::to_string(stated) + " bytes larger than the reply bound of " +
                             std::to_string(bound) + " bytes")
                                .c_str());
      return false;
    }
  }
  const pv_zip packed(true, result_);
  if (packed.isValid()) {
    result_ = packed.getUnZipped();
    return true;
  }
  // The packed bytes are dropped so that getResult does not hand them out as XML; the unpacker's
  // errors are passed on before its own list ends with `packed`.
  result_.clear();
  errs_->appendErrors(*packed.getErrorHandler());
  return false;
}

}  // namespace halvorn
