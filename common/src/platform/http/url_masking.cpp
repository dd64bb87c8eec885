#include "platform/http/url_masking.h"

#include <algorithm>
#include <cctype>

namespace plat {
namespace http {
namespace {

std::string lowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool isPasswordParameter(const std::string& lowerName) {
  return lowerName == "password" || lowerName == "pass" || lowerName == "passwd" ||
         lowerName == "pwd";
}

// Masks the password of "user:password@" before the host.
std::string maskUserInfo(const std::string& url) {
  const UrlAuthority authority = splitAuthority(url);
  if (!authority.hasPassword) return url;
  return url.substr(0, authority.passwordBegin) + "***" + url.substr(authority.passwordEnd);
}

std::string maskParameter(const std::string& parameter) {
  const std::size_t equals = parameter.find('=');
  if (equals == std::string::npos) return parameter;
  const std::string name = lowerAscii(parameter.substr(0, equals));
  const std::string value = parameter.substr(equals + 1);
  if (name == "sessionid" || name == "connectionid") return parameter.substr(0, equals + 1) + maskSecret(value);
  if (isPasswordParameter(name)) return parameter.substr(0, equals + 1) + "***";
  return parameter;
}

std::string maskQuery(const std::string& url) {
  const UrlAuthority authority = splitAuthority(url);
  const std::size_t question = url.find('?', authority.found ? authority.end : 0);
  if (question == std::string::npos) return url;
  const std::size_t fragment = url.find('#', question);
  const std::string query = url.substr(question + 1, fragment == std::string::npos
                                                         ? std::string::npos
                                                         : fragment - question - 1);
  std::string masked;
  std::size_t start = 0;
  while (true) {
    const std::size_t amp = query.find('&', start);
    masked += maskParameter(query.substr(start, amp == std::string::npos ? std::string::npos : amp - start));
    if (amp == std::string::npos) break;
    masked += '&';
    start = amp + 1;
  }
  std::string result = url.substr(0, question + 1) + masked;
  if (fragment != std::string::npos) result += url.substr(fragment);
  return result;
}

}  // namespace

UrlAuthority splitAuthority(const std::string& url) {
  UrlAuthority parts;
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return parts;
  parts.found = true;
  parts.begin = scheme + 3;
  parts.end = std::min(url.find('/', parts.begin), url.size());
  parts.hostBegin = parts.begin;
  const std::size_t at = url.rfind('@', parts.end == 0 ? 0 : parts.end - 1);
  if (at == std::string::npos || at < parts.begin) return parts;
  parts.hasUserInfo = true;
  parts.hostBegin = at + 1;
  const std::size_t colon = url.find(':', parts.begin);
  parts.userEnd = colon < at ? colon : at;
  parts.hasPassword = colon < at;
  parts.passwordBegin = parts.hasPassword ? colon + 1 : at;
  parts.passwordEnd = at;
  return parts;
}

std::string maskSecret(const std::string& secret) {
  // Characters are counted, not bytes: a byte that continues a UTF-8 sequence (10xxxxxx)
  // belongs to the character before it, so the cut never splits a character.
  std::size_t characters = 0;
  std::size_t cut = secret.size();
  for (std::size_t i = 0; i < secret.size(); ++i) {
    if ((static_cast<unsigned char>(secret[i]) & 0xC0) == 0x80) continue;
    if (characters == 4) cut = i;
    ++characters;
  }
  if (characters > 8) return secret.substr(0, cut) + "...";
  return "...";
}

std::string maskUrlSecrets(const std::string& url) { return maskQuery(maskUserInfo(url)); }

}  // namespace http
}  // namespace plat
