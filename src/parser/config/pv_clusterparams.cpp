#include "config/pv_clusterparams.h"

#include <cstring>

#include "core/pv_filesource.h"
#include "config/pv_fileutilities.h"
#include "core/pv_line_scanner.h"
#include "config/pv_section_read_back.h"
#include "config/pv_section_source.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

const char* const kOperatingSystems[] = {"AIX",   "Unknown_OS", "Windows_NT", "Irix",   "Tru64",
                                         "Solaris", "Linux",    "LinuxAlpha", "FreeBSD"};

std::string textOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

bool startsWithKey(const char* line, const char* key) {
  return compareStartNoCase(line, key, static_cast<unsigned>(std::strlen(key))) == 0;
}

// The second blank- or tab-separated word of the line, at most 255 characters.
std::string secondWord(const char* line) {
  pv_line_scanner scanner(line);
  std::string word;
  scanner.readWord(word, std::strlen(line));
  scanner.readWord(word, 255);
  return word;
}

// The integer of the second word; false when there is none.
bool secondInt(const char* line, int32_t& value) {
  pv_line_scanner scanner(line);
  std::string word;
  scanner.readWord(word, std::strlen(line));
  return scanner.readInt(value);
}

const char* skipBlanks(const char* text, const char* set) {
  while (*text != '\0' && std::strchr(set, *text) != nullptr) ++text;
  return text;
}

}  // namespace

pv_clusterparams::pv_clusterparams() : pv_customproperty(LAST_OF_NAME) { defaultValues(); }

pv_clusterparams::pv_clusterparams(const pv_clusterparams& other) : pv_customproperty(LAST_OF_NAME) {
  defaultValues();
  copyFrom(&other);
}

pv_clusterparams& pv_clusterparams::operator=(const pv_clusterparams& other) {
  copyFrom(&other);
  return *this;
}

pv_clusterparams::~pv_clusterparams() = default;

void pv_clusterparams::copyFrom(const pv_clusterparams* other) {
  if (other == nullptr || other == this) return;
  pv_customproperty::copyFrom(other);
  available_ = other->available_;
  enabled_ = other->enabled_;
  master_ = other->master_;
  defaultNodeOs_ = other->defaultNodeOs_;
  defaultNodeHomeDir_ = other->defaultNodeHomeDir_;
  defaultPort_ = other->defaultPort_;
  defaultNodeHomeDirFromMaster_ = other->defaultNodeHomeDirFromMaster_;
  nodeScript_ = other->nodeScript_;
  nodeRebootScript_ = other->nodeRebootScript_;
  subClusterIds_ = other->subClusterIds_;
  subClusterMaxCpus_ = other->subClusterMaxCpus_;
  subClustersReplaced_ = other->subClustersReplaced_;
  thisSubClusterId_ = other->thisSubClusterId_;
  ipcTimeout_ = other->ipcTimeout_;
  ipcLogging_ = other->ipcLogging_;
  ipcLogfile_ = other->ipcLogfile_;
  checkNodesAliveFreq_ = other->checkNodesAliveFreq_;
  secsToWaitForNode_ = other->secsToWaitForNode_;
  includedKeys_ = other->includedKeys_;
}

void pv_clusterparams::defaultValues() {
  pv_customproperty::defaultValues();
  refuseEndLines();
  includedKeys_.clear();
  setDefaultDelimiter(" ");
  available_ = false;
  enabled_ = false;
  master_.defaultValues();
  defaultNodeOs_ = OS_WINDOWS_NT;
  defaultNodeHomeDir_ = "/ParvexNode";
  defaultPort_ = 5001;
  defaultNodeHomeDirFromMaster_.clear();
  nodeScript_.clear();
  nodeRebootScript_.clear();
  subClusterIds_.clear();
  subClusterMaxCpus_.clear();
  subClustersReplaced_ = false;
  thisSubClusterId_ = 0;
  ipcTimeout_ = 10;
  ipcLogging_ = 0;
  ipcLogfile_ = "../logs/IPC.log";
  checkNodesAliveFreq_ = 30;
  secsToWaitForNode_ = 60;
}

const char* pv_clusterparams::operatingSystemName(int os) {
  if (os < 0 || os > OS_FREEBSD) return nullptr;
  return kOperatingSystems[os];
}

bool pv_clusterparams::isSectionAvailable() const { return available_; }
void pv_clusterparams::setSectionAvailable(bool available) { available_ = available; }

bool pv_clusterparams::isEnabled() const { return enabled_; }
void pv_clusterparams::setEnabled(bool enabled) {
  enabled_ = enabled;
  setKeyLine("Enabled", enabled ? "1" : "0");
}

// Held only when a read of the section's lines gives the word back.
bool pv_clusterparams::setWordKey(std::string pv_clusterparams::*member, const char* key, const char* value) {
  const std::string text = textOf(value);
  return pv_section_read_back::changeLines(*this, 
      [&](pv_clusterparams& c) {
        c.*member = text;
        c.setKeyLine(key, text);
        return true;
      },
      [&](const pv_clusterparams& read, const pv_clusterparams&) { return read.*member == text; });
}

const pv_computeraddress* pv_clusterparams::getMasterComputer() const { return &master_; }
bool pv_clusterparams::setMasterComputer(const pv_computeraddress* address) {
  if (address == nullptr) return false;
  return pv_section_read_back::changeLines(*this, 
      [&](pv_clusterparams& c) {
        c.master_.copyFrom(address);
        c.setKeyLine("MasterComputerName", c.master_.getStringValue());
        return true;
      },
      [](const pv_clusterparams& read, const pv_clusterparams& c) {
        const pv_computeraddress& a = read.master_;
        const pv_computeraddress& b = c.master_;
        return a.getHostName() == b.getHostName() && a.getInetAddress() == b.getInetAddress() &&
               a.getPort() == b.getPort() && a.getStringValue() == b.getStringValue();
      });
}

OPERATING_SYS pv_clusterparams::getDefaultNodeOS() const { return defaultNodeOs_; }
// A value without a name in the file would read back as the value the file names.
bool pv_clusterparams::setDefaultNodeOS(OPERATING_SYS os) {
  const char* name = operatingSystemName(os);
  if (name == nullptr) return false;
  defaultNodeOs_ = os;
  setKeyLine("DefaultNodeOS", name);
  return true;
}

std::string pv_clusterparams::getDefaultNodeHomeDir() const { return defaultNodeHomeDir_; }
bool pv_clusterparams::setDefaultNodeHomeDir(const char* folder) {
  return setWordKey(&pv_clusterparams::defaultNodeHomeDir_, "DefaultNodeHomeDir", folder);
}

int pv_clusterparams::getDefaultPort() const { return defaultPort_; }
void pv_clusterparams::setDefaultPort(int port) {
  defaultPort_ = port;
  setKeyLine("DefaultPort", std::to_string(port));
}

std::string pv_clusterparams::getDefaultNodeHomeDirFromMaster() const { return defaultNodeHomeDirFromMaster_; }
bool pv_clusterparams::setDefaultNodeHomeDirFromMaster(const char* folder) {
  return setWordKey(&pv_clusterparams::defaultNodeHomeDirFromMaster_, "DefaultNodeHomeDirFromMaster", folder);
}

std::string pv_clusterparams::getParvexNodeScript() const { return nodeScript_; }
bool pv_clusterparams::setParvexNodeScript(const char* script) {
  return setWordKey(&pv_clusterparams::nodeScript_, "ParvexNodeScript", script);
}

std::string pv_clusterparams::getParvexNodeRebootScript() const { return nodeRebootScript_; }
bool pv_clusterparams::setParvexNodeRebootScript(const char* script) {
  return setWordKey(&pv_clusterparams::nodeRebootScript_, "ParvexNodeRebootScript", script);
}

int pv_clusterparams::getNumberOfSubClusters() const { return static_cast<int>(subClusterIds_.size()); }

int pv_clusterparams::getSubClusterID(int index) const {
  if (index < 0 || index >= getNumberOfSubClusters()) return -1;
  return subClusterIds_[static_cast<std::size_t>(index)];
}

int pv_clusterparams::getSubClusterMaxCPU(int index) const {
  if (index < 0 || index >= getNumberOfSubClusters()) return -1;
  return subClusterMaxCpus_[static_cast<std::size_t>(index)];
}

// The reader refuses an id outside 0 to 49 and fewer than 1 processor, and takes at most 65536.
bool pv_clusterparams::appendSubCluster(int id, int maxCpus) {
  if (id < 0 || id > maxSubClusterId || maxCpus < 1 || maxCpus > maxSubClusterCpus) return false;
  if (!subClustersReplaced_) {
    subClusterIds_.clear();
    subClusterMaxCpus_.clear();
    subClustersReplaced_ = true;
  }
  subClusterIds_.push_back(id);
  subClusterMaxCpus_.push_back(maxCpus);
  const std::string value = std::to_string(id) + " " + std::to_string(maxCpus);
  appendProperty("SubClusterSet", value.c_str(), " ", false);
  return true;
}

void pv_clusterparams::clearSubClusters() {
  subClusterIds_.clear();
  subClusterMaxCpus_.clear();
  subClustersReplaced_ = false;
  delProp("SubClusterSet");
}

int pv_clusterparams::getThisSubClusterID() const { return thisSubClusterId_; }
// The node's own sub-cluster while the program runs; not a line of the file. An id that no
// sub-cluster of the file can have is refused.
bool pv_clusterparams::setThisSubClusterID(int id) {
  if (id < 0 || id > maxSubClusterId) return false;
  thisSubClusterId_ = id;
  return true;
}

int pv_clusterparams::getIPCTimeout() const { return ipcTimeout_; }
// A value the reader would replace by its default is refused.
bool pv_clusterparams::setIPCTimeout(int seconds) {
  if (seconds < 1) return false;
  ipcTimeout_ = seconds;
  setKeyLine("IPCTimeout", std::to_string(seconds));
  return true;
}

int pv_clusterparams::getIPCLogging() const { return ipcLogging_; }
// A value the reader would replace by its default is refused.
bool pv_clusterparams::setIPCLogging(int level) {
  if (level < 0 || level > 2) return false;
  ipcLogging_ = level;
  setKeyLine("IPCLogging", std::to_string(level));
  return true;
}

std::string pv_clusterparams::getIPCLogfile() const { return ipcLogfile_; }
bool pv_clusterparams::setIPCLogfile(const char* file) {
  return setWordKey(&pv_clusterparams::ipcLogfile_, "IPCLogfile", file);
}

int pv_clusterparams::getCheckNodesAliveFreq() const { return checkNodesAliveFreq_; }
// A value the reader would replace by its default is refused.
bool pv_clusterparams::setCheckNodesAliveFreq(int seconds) {
  if (seconds < 2 || seconds > 300) return false;
  checkNodesAliveFreq_ = seconds;
  setKeyLine("checkNodesAliveFreq", std::to_string(seconds));
  return true;
}

int pv_clusterparams::getSecsToWaitForNodeAtStartup() const { return secsToWaitForNode_; }
// A value the reader would replace by its default is refused.
bool pv_clusterparams::setSecsToWaitForNodeAtStartup(int seconds) {
  if (seconds < 0) return false;
  secsToWaitForNode_ = seconds;
  setKeyLine("SecsToWaitForNodeAtStartup", std::to_string(seconds));
  return true;
}

void pv_clusterparams::readSection(pv_section_source& in) {
  available_ = true;
  subClustersReplaced_ = false;
  readLines(in, false);
}

// The lines of the section are kept; an included file's lines are read but not kept, so that a
// save writes the "@include" line back and never the included file's lines (which may be
// private to their file) into the main file.
void pv_clusterparams::readLines(pv_section_source& in, bool included) {
  while (char* line = in.nextSectionLine()) {
    if (!isBlankLine(line) && std::strncmp(line, "@include", 8) == 0) {
      if (included) {
        // One level of inclusion: a nested include is refused, not followed, so the main
        // file was not read whole.
        in.errs().setError(1543, in.fileName().c_str(), line);
        in.markNotReadWhole();
      } else {
        appendText(line, false);
        followInclude(in, line);
      }
      continue;
    }
    if (!isBlankLine(line)) trimRight(line);
    if (!included) appendText(line, false);
    if (line[0] == '#' || isBlankLine(line)) continue;
    if (included) includedKeys_.push_back(std::string(line, std::strcspn(line, " \t:")));
    readKey(in, line);
  }
}

namespace {

// The keys in the order in which the reader tries them; a line belongs to the first key that
// begins it (letter case ignored), a "DefaultNodeHomeDirFromMaster" line not to
// "DefaultNodeHomeDir".
const char* const kKeysInReadingOrder[] = {
    "Enabled",      "MasterComputerName",  "DefaultNodeOS",    "DefaultNodeHomeDir",
    "DefaultPort",  "DefaultNodeHomeDirFromMaster", "ParvexNodeScript", "ParvexNodeRebootScript",
    "SubClusterSet", "IPCTimeout",         "IPCLogging",       "IPCLogfile",
    "checkNodesAliveFreq", "SecsToWaitForNodeAtStartup"};

bool takenAsKey(const std::string& name, const char* key) {
  for (const char* candidate : kKeysInReadingOrder) {
    if (!startsWithKey(name.c_str(), candidate)) continue;
    if (std::strcmp(candidate, "DefaultNodeHomeDir") == 0 &&
        startsWithKey(name.c_str(), "DefaultNodeHomeDirFromMaster"))
      continue;
    return std::strcmp(candidate, key) == 0;
  }
  return false;
}

}  // namespace

// A key's line as the reader takes it: the last line that the reader reads as that key, unless
// an included file that comes after it names the key too; then a line is added at the end of
// the section. The value is split from the key at blanks and tabs, so a line that had a colon
// there gets the default delimiter.
void pv_clusterparams::setKeyLine(const char* key, const std::string& value) {
  int line = -1;
  int include = -1;
  for (int i = getNumberOfProperties() - 1; i >= 0 && line < 0; --i) {
    const std::string name = getPropertyName(i);
    if (include < 0 && name == "@include") include = i;
    if (takenAsKey(name, key)) line = i;
  }
  bool included = false;
  for (const std::string& name : includedKeys_) included = included || takenAsKey(name, key);
  // An empty value is written as the key alone: a read drops the blanks at the end of a line.
  if (line >= 0 && !(include > line && included)) {
    if (getDelimiterByNumber(line).find_first_not_of(" \t") != std::string::npos)
      setDelimiterByNumber(line, getDefaultDelimiter().c_str());
    setPropValStringByNumber(line, value.c_str());
    if (value.empty()) setDelimiterByNumber(line, "");
    return;
  }
  appendProperty(key, value.c_str(), value.empty() ? "" : getDefaultDelimiter().c_str(), false);
}

// An included file that is not read leaves the section without its values, so the main file
// counts as not read whole and is never saved over.
void pv_clusterparams::followInclude(pv_section_source& in, const char* line) {
  std::string name = std::strlen(line) > 9 ? std::string(skipBlanks(line + 9, " \t")) : std::string();
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  if (!in.allowsIncludes() || name.empty() || !pv_fileutilities::doesFileExist(name.c_str())) {
    in.errs().setError(260, name.c_str());
    in.markNotReadWhole();
    return;
  }
  pv_filesource source(&in.errs(), &in.settings());
  if (pv_filesource::getSourceType(name.c_str()) >= 3 || pv_fileutilities().isDirectory(name.c_str()) ||
      !source.open(name.c_str(), pv_filesource::KIND_URL, false)) {
    in.errs().setError(256, name.c_str(), "r");
    in.markNotReadWhole();
    return;
  }
  pv_section_source included(source, in.errs(), in.fileName(), in.settings());
  readLines(included, true);
  if (!included.isReadWhole()) in.markNotReadWhole();
}

void pv_clusterparams::readKey(pv_section_source& in, const char* line) {
  int32_t value = 0;
  if (startsWithKey(line, "Enabled")) {
    enabled_ = secondInt(line, value) && value == 1;
  } else if (startsWithKey(line, "MasterComputerName")) {
    readMasterComputer(in, line);
  } else if (startsWithKey(line, "DefaultNodeOS")) {
    const char* p = skipBlanks(line + std::strlen("DefaultNodeOS"), " \t");
    std::string name;
    while (*p != '\0' && *p != ' ' && *p != '\t' && *p != ',' && name.size() < 49) name.push_back(*p++);
    for (int os = OS_AIX; os <= OS_FREEBSD; ++os) {
      const char* known = kOperatingSystems[os];
      if (name.size() == std::strlen(known) && compareStartNoCase(name.c_str(), known, name.size()) == 0) {
        defaultNodeOs_ = static_cast<OPERATING_SYS>(os);
      }
    }
  } else if (startsWithKey(line, "DefaultNodeHomeDir") && !startsWithKey(line, "DefaultNodeHomeDirFromMaster")) {
    defaultNodeHomeDir_ = secondWord(line);
  } else if (startsWithKey(line, "DefaultPort")) {
    if (secondInt(line, value)) defaultPort_ = value;
  } else if (startsWithKey(line, "DefaultNodeHomeDirFromMaster")) {
    defaultNodeHomeDirFromMaster_ = secondWord(line);
  } else if (startsWithKey(line, "ParvexNodeScript")) {
    nodeScript_ = secondWord(line);
  } else if (startsWithKey(line, "ParvexNodeRebootScript")) {
    nodeRebootScript_ = secondWord(line);
  } else if (startsWithKey(line, "SubClusterSet")) {
    readSubCluster(in, line);
  } else if (startsWithKey(line, "IPCTimeout")) {
    if (!secondInt(line, value)) return;
    ipcTimeout_ = value;
    if (value < 1) {
      ipcTimeout_ = 10;
      in.errs().setError(1543, in.fileName().c_str(), line);
    }
  } else if (startsWithKey(line, "IPCLogging")) {
    if (!secondInt(line, value)) return;
    ipcLogging_ = value;
    if (value < 0 || value > 2) {
      ipcLogging_ = 0;
      in.errs().setError(1543, in.fileName().c_str(), line);
    }
  } else if (startsWithKey(line, "IPCLogfile")) {
    ipcLogfile_ = secondWord(line);
  } else if (startsWithKey(line, "checkNodesAliveFreq")) {
    if (!secondInt(line, value)) return;
    checkNodesAliveFreq_ = value;
    if (value < 2 || value > 300) {
      checkNodesAliveFreq_ = 30;
      in.errs().setError(1543, in.fileName().c_str(), line);
    }
  } else if (startsWithKey(line, "SecsToWaitForNodeAtStartup")) {
    if (!secondInt(line, value)) return;
    secsToWaitForNode_ = value;
    if (value < 0) {
      secsToWaitForNode_ = 60;
      in.errs().setError(1543, in.fileName().c_str(), line);
    }
  }
}

void pv_clusterparams::readMasterComputer(pv_section_source& in, const char* line) {
  const char* text = skipBlanks(line + std::strlen("MasterComputerName"), " \t");
  const char* p = text;
  std::string host;
  while (*p != '\0' && *p != ' ' && *p != '\t' && *p != ',') {
    if (host.size() < 99) host.push_back(*p);
    ++p;
  }
  master_.setFromLine(text, host);
  p = skipBlanks(p, " \t,");
  std::string address;
  while (((*p >= '0' && *p <= '9') || *p == '.') && address.size() < 20) address.push_back(*p++);
  if (*p != '\0' && *p != '#' && *p != ':') {
    in.errs().setError(1543, in.fileName().c_str(), line);
    return;
  }
  int32_t port = 0;
  const bool hasPort = *p == ':' && pv_line_scanner(p + 1).readInt(port);
  master_.setAddressFromLine(address, hasPort, static_cast<uint16_t>(port));
}

void pv_clusterparams::readSubCluster(pv_section_source& in, const char* line) {
  pv_line_scanner scanner(line + std::strlen("SubClusterSet"));
  int32_t id = -1;
  int32_t cpus = 0;
  const bool hasId = scanner.readInt(id);
  if (std::strstr(scanner.position(), "###THREADS###") != nullptr) {
    cpus = 1;
  } else if (!scanner.readInt(cpus)) {
    cpus = 0;
  }
  if (!hasId || id < 0 || id > maxSubClusterId || cpus < 1) {
    in.errs().setError(1543, in.fileName().c_str(), line);
    return;
  }
  if (cpus > maxSubClusterCpus) {
    in.errs().setError(1544, id, maxSubClusterCpus);
    cpus = maxSubClusterCpus;
  }
  if (!subClustersReplaced_) {
    subClusterIds_.clear();
    subClusterMaxCpus_.clear();
    subClustersReplaced_ = true;
  }
  subClusterIds_.push_back(id);
  subClusterMaxCpus_.push_back(cpus);
}

}  // namespace halvorn
