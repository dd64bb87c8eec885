#pragma once

#include <cstdint>
#include <string>

namespace halvorn {

enum WWW_TYPE : int {
  WWW_SEQ = 0,  // where a sequence is fetched
  WWW_REP = 1,  // where a report is fetched
};

// One line of the WWW section: for a database, the parse rule that extracts the accession and
// the host, port and path where a sequence or a report is fetched.
class pv_wwwentry {
 public:
  pv_wwwentry();
  pv_wwwentry(const pv_wwwentry& other);
  pv_wwwentry& operator=(const pv_wwwentry& other);
  virtual ~pv_wwwentry();

  void copyFrom(const pv_wwwentry* other);
  // Empty name, type SEQ, rule -1, host "localhost", port 80, empty path.
  void defaultValues();

  std::string getName() const;
  void setName(const char* name);
  WWW_TYPE getType() const;
  void setType(WWW_TYPE type);
  int getParseRule() const;
  void setParseRule(int rule);
  std::string getHostName() const;
  void setHostName(const char* hostName);
  int getPortNumber() const;
  void setPortNumber(int port);
  std::string getPath() const;
  void setPath(const char* path);

  // The name of the entry's line: name + "_SEQ" or "_REP" (name + "_" for another type).
  std::string getLineName() const;
  // The value of the entry's line: rule, host, port and path, each in double quotes,
  // separated by tabs.
  std::string getLineValue() const;

 private:
  std::string name_;
  WWW_TYPE type_ = WWW_SEQ;
  int32_t parseRule_ = -1;
  std::string hostName_;
  int32_t port_ = 80;
  std::string path_;
};

}  // namespace halvorn
