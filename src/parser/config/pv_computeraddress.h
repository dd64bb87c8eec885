#pragma once

#include <string>

namespace halvorn {

// The master computer of the Cluster section: host name, inet address and port, and the
// line text written as the value of "MasterComputerName" (the host name, then, when an
// address is set, "," with the address, ":" and the port).
class pv_computeraddress {
 public:
  pv_computeraddress();
  pv_computeraddress(const pv_computeraddress& other);
  pv_computeraddress& operator=(const pv_computeraddress& other);
  virtual ~pv_computeraddress();

  void copyFrom(const pv_computeraddress* other);
  // Address "127.0.0.1", host name "localhost", port 0, empty line text.
  void defaultValues();

  std::string getInetAddress() const;
  void setInetAddress(const char* address);
  std::string getHostName() const;
  void setHostName(const char* hostName);
  unsigned getPort() const;
  void setPort(unsigned port);
  std::string getStringValue() const;

  // For the Cluster reader: the fields as read, the line text as it stood in the file.
  void setFromLine(const std::string& lineText, const std::string& hostName);
  void setAddressFromLine(const std::string& address, bool hasPort, unsigned port);

 private:
  void rebuildLine();

  std::string inetAddress_;
  std::string hostName_;
  unsigned port_ = 0;
  std::string line_;
};

}  // namespace halvorn
