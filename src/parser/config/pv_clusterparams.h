#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/pv_computeraddress.h"
#include "core/pv_customproperty.h"

namespace halvorn {

class pv_section_source;

// Operating systems of the cluster's node computers, as named in "DefaultNodeOS".
enum OPERATING_SYS : int {
  OS_AIX = 0,
  OS_UNKNOWN = 1,
  OS_WINDOWS_NT = 2,
  OS_IRIX = 3,
  OS_TRU64 = 4,
  OS_SOLARIS = 5,
  OS_LINUX = 6,
  OS_LINUX_ALPHA = 7,
  OS_FREEBSD = 8,
};

// The Cluster section: cluster mode, the master computer, node defaults, sub-clusters and the
// master-node messaging. Every line of the section is kept in the property list for saving,
// an "@include" line as it stands (the included file's lines are read, never kept); the typed
// values stand beside it, and the setters write through to the list: to the line the reader
// takes, or to a new line at the end when the key's last line is in an included file.
class pv_clusterparams : public pv_customproperty {
 public:
  static constexpr int maxSubClusterId = 49;
  static constexpr int maxSubClusterCpus = 65536;

  pv_clusterparams();
  pv_clusterparams(const pv_clusterparams& other);
  pv_clusterparams& operator=(const pv_clusterparams& other);
  ~pv_clusterparams() override;

  void copyFrom(const pv_clusterparams* other);
  // Empty list (default delimiter " ") and every value at its default.
  virtual void defaultValues();

  bool isSectionAvailable() const;
  void setSectionAvailable(bool available);

  bool isEnabled() const;
  void setEnabled(bool enabled);
  // The setters that return a bool hold a value only when a read of the section's lines gives
  // it back, and refuse it otherwise (false, nothing changed): a folder, script or log file is
  // one word (no blank, tab or line break, at most 255 characters), the operating system one of
  // 0 to 8, the master computer as its line reads back.
  const pv_computeraddress* getMasterComputer() const;
  bool setMasterComputer(const pv_computeraddress* address);
  OPERATING_SYS getDefaultNodeOS() const;
  // 0 to 8, written as the name into "DefaultNodeOS".
  bool setDefaultNodeOS(OPERATING_SYS os);
  std::string getDefaultNodeHomeDir() const;
  bool setDefaultNodeHomeDir(const char* folder);
  int getDefaultPort() const;
  void setDefaultPort(int port);
  std::string getDefaultNodeHomeDirFromMaster() const;
  bool setDefaultNodeHomeDirFromMaster(const char* folder);
  std::string getParvexNodeScript() const;
  bool setParvexNodeScript(const char* script);
  std::string getParvexNodeRebootScript() const;
  bool setParvexNodeRebootScript(const char* script);

  int getNumberOfSubClusters() const;
  // Index 0 .. count - 1; -1 outside.
  int getSubClusterID(int index) const;
  int getSubClusterMaxCPU(int index) const;
  // The first call after reading or clearSubClusters replaces the list; appends a
  // "SubClusterSet" line "<id> <cpus>". An id outside 0 to 49 or processors outside 1 to 65536
  // (which the reader refuses or cuts) are refused.
  bool appendSubCluster(int id, int maxCpus);
  void clearSubClusters();

  // This node's sub-cluster while the program runs (no line of the file): 0 to 49.
  int getThisSubClusterID() const;
  bool setThisSubClusterID(int id);
  // The setters of the checked values refuse (false, nothing changed) a value the reader would
  // replace: IPCTimeout below 1, IPCLogging outside 0 to 2, checkNodesAliveFreq outside 2 to
  // 300, SecsToWaitForNodeAtStartup below 0. Every setter changes the line the reader takes for
  // its key (the last that begins with the key), with a blank before the value.
  int getIPCTimeout() const;
  bool setIPCTimeout(int seconds);
  int getIPCLogging() const;
  bool setIPCLogging(int level);
  std::string getIPCLogfile() const;
  bool setIPCLogfile(const char* file);
  int getCheckNodesAliveFreq() const;
  bool setCheckNodesAliveFreq(int seconds);
  int getSecsToWaitForNodeAtStartup() const;
  bool setSecsToWaitForNodeAtStartup(int seconds);

  // The name of an operating system (0 to 8), or null.
  static const char* operatingSystemName(int os);

  // Reads the section's lines (pv_section_source.h), following "@include" lines of a file
  // that was read locally (one level). Records 1543 and 1544 for values out of range, 256
  // and 260 for include files that cannot be opened or do not exist.
  void readSection(pv_section_source& in);

 private:
  void readLines(pv_section_source& in, bool included);
  void followInclude(pv_section_source& in, const char* line);
  void setKeyLine(const char* key, const std::string& value);
  bool setWordKey(std::string pv_clusterparams::*member, const char* key, const char* value);
  void readKey(pv_section_source& in, const char* line);
  void readMasterComputer(pv_section_source& in, const char* line);
  void readSubCluster(pv_section_source& in, const char* line);

  bool available_ = false;
  bool enabled_ = false;
  pv_computeraddress master_;
  OPERATING_SYS defaultNodeOs_ = OS_WINDOWS_NT;
  std::string defaultNodeHomeDir_;
  int32_t defaultPort_ = 5001;
  std::string defaultNodeHomeDirFromMaster_;
  std::string nodeScript_;
  std::string nodeRebootScript_;
  std::vector<int32_t> subClusterIds_;
  std::vector<int32_t> subClusterMaxCpus_;
  bool subClustersReplaced_ = false;
  int32_t thisSubClusterId_ = 0;
  int32_t ipcTimeout_ = 10;
  int32_t ipcLogging_ = 0;
  std::string ipcLogfile_;
  int32_t checkNodesAliveFreq_ = 30;
  int32_t secsToWaitForNode_ = 60;
  std::vector<std::string> includedKeys_;  // names of the lines read from included files
};

}  // namespace halvorn
