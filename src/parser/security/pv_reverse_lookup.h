#pragma once

#include <functional>
#include <string>

namespace halvorn {

// The reverse lookup of a client's IPv4 address to its host name, with which login sessions
// find the session of a computer known by its name. By default the system's resolver answers
// (a name is required: an address without one gives no name); tests put a fixed table in its
// place. The resolver is process-wide, like the working folder the sessions live in.
class pv_reverse_lookup {
 public:
  // True with the host name when `address` (dotted IPv4 text) has one.
  using resolver = std::function<bool(const std::string& address, std::string& hostName)>;

  static bool hostName(const std::string& address, std::string& name);
  // Replaces the resolver; an empty one restores the system's.
  static void setResolver(resolver replacement);

 private:
  static bool systemHostName(const std::string& address, std::string& name);
  static resolver& current();
};

}  // namespace halvorn
