/*
 * Holds a computer's host name, address and port beside the text line that stands for them. The
 * ordinary setters rebuild the line from the parts, while the two FromLine methods store parts
 * already parsed and leave the text as it was read.
 */
#include "config/pv_computeraddress.h"

namespace halvorn {

pv_computeraddress::pv_computeraddress() { defaultValues(); }

pv_computeraddress::pv_computeraddress(const pv_computeraddress& other) = default;

pv_computeraddress& pv_computeraddress::operator=(const pv_computeraddress& other) = default;

pv_computeraddress::~pv_computeraddress() = default;

void pv_computeraddress::copyFrom(const pv_computeraddress* other) {
  if (other == nullptr || other == this) return;
  *this = *other;
}

void pv_computeraddress::defaultValues() {
  inetAddress_ = "127.0.0.1";
  hostName_ = "localhost";
  port_ = 0;
  // The line stays empty until a setter or setFromLine fills it, although the parts already have
  // values.
  line_.clear();
}

void pv_computeraddress::rebuildLine() {
  line_ = hostName_;
  if (!inetAddress_.empty()) line_ += "," + inetAddress_ + ":" + std::to_string(port_);
}

std::string pv_computeraddress::getInetAddress() const { return inetAddress_; }

void pv_computeraddress::setInetAddress(const char* address) {
  inetAddress_ = address == nullptr ? std::string() : address;
  rebuildLine();
}

std::string pv_computeraddress::getHostName() const { return hostName_; }

void pv_computeraddress::setHostName(const char* hostName) {
  hostName_ = hostName == nullptr ? std::string() : hostName;
  rebuildLine();
}

unsigned pv_computeraddress::getPort() const { return port_; }

void pv_computeraddress::setPort(unsigned port) {
  port_ = port;
  rebuildLine();
}

std::string pv_computeraddress::getStringValue() const { return line_; }

void pv_computeraddress::setFromLine(const std::string& lineText, const std::string& hostName) {
  line_ = lineText;
  hostName_ = hostName;
}

void pv_computeraddress::setAddressFromLine(const std::string& address, bool hasPort, unsigned port) {
  inetAddress_ = address;
  // Without a port in the line the earlier one stays.
  if (hasPort) port_ = port;
}

}  // namespace halvorn
