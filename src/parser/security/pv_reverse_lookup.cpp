/*
 * Turns dotted IPv4 text into a host name through one shared, replaceable function object, and
 * asks getnameinfo while that object is empty.
 */
#include "security/pv_reverse_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace halvorn {

pv_reverse_lookup::resolver& pv_reverse_lookup::current() {
  // Built on the first call, so it is ready even for callers that run during static
  // initialisation.
  static resolver installed;
  return installed;
}

bool pv_reverse_lookup::hostName(const std::string& address, std::string& name) {
  const resolver& installed = current();
  return installed ? installed(address, name) : systemHostName(address, name);
}

void pv_reverse_lookup::setResolver(resolver replacement) { current() = std::move(replacement); }

bool pv_reverse_lookup::systemHostName(const std::string& address, std::string& name) {
  sockaddr_in client;
  std::memset(&client, 0, sizeof client);
  client.sin_family = AF_INET;
  // Text such as "10.0.0" or an IPv6 address yields 0 here, leaving `name` untouched.
  if (::inet_pton(AF_INET, address.c_str(), &client.sin_addr) != 1) return false;
  char host[NI_MAXHOST];
  // Without NI_NAMEREQD an unnamed address would succeed, with its own digits as the name.
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&client), sizeof client, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0) {
    return false;
  }
  name = host;
  return true;
}

}  // namespace halvorn
