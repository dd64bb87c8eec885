#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace halvorn {

class pv_datfile;
class pv_errs;

// The installer's update of the main configuration file: creates it from the template that
// ships with the server ("not.parvex.dat") or brings an existing parvex.dat up to date with
// what the template offers, fills the placeholders "###ROOT###", "###HOSTNAME###" and
// "###URL###", and sets threads, options and cluster settings. The work is done in memory on
// a file object, which is not saved: the caller saves it with save_file when run gives true.
//
// Every step is reported to the error list the caller passes (6144 to 6160, and 281; repeat
// combining is switched off on it; information entries reach it only at logging level 3 or
// more), with the errors of the files read. False, with the object possibly partly updated, when the host name
// is unknown, a file could not be read, or flag 8 finds no SubClusterSet line. A root folder,
// sequence folder or web address with a blank, tab or line break is refused first (false,
// 281, nothing read or changed): the file holds these as one word, and a database path cut at
// a blank drops the database from the next read.
//
// N, the number of processors the server is to use, is the number of physical processor
// packages of the machine, unless the caller fixes it: the thread count is N times the logical
// processors per package (N when that is unknown, 1 on a cluster), and the SubClusterSet value
// is "0 N". Both counts come from the processor list "/proc/cpuinfo"; the environment variable
// HALVORN_CPUINFO may name another file in its form (tests describe other machines so).
class pv_installer_update {
 public:
  // Update flags: which optional steps run.
  enum UPDATE_FLAGS : uint32_t {
    UPD_TAXONOMY_SECTIONS = 1,  // add taxonomy sections the template has and the file lacks
    UPD_PARSE_RULES = 2,        // add parse rules the template has and the file lacks
    UPD_SWISSPROT = 4,          // add or update the SwissProt database and its parse rules
    UPD_CLUSTER = 8,            // configure the Cluster section from clusterEnabled
    UPD_EST_TAXONOMY = 16,      // point EST_human and EST_mouse at taxonomy sections 10 and 11
    UPD_OPTIONS_LINES = 32,     // add Options lines the template has and the file lacks
    UPD_REPORT_AUTO = 64,       // put AUTO first in ReportNumberChoices
    UPD_FORK_APACHE = 128,      // set ForkForUnixApache from the web server type
  };

  // The processor layout a processor list in the form of /proc/cpuinfo describes: one block
  // of "name : value" lines per logical processor ("processor", "physical id", "siblings").
  struct ProcessorLayout {
    // Distinct "physical id" values; each "processor" block counts as one package when no
    // block names its package.
    int32_t packages = 0;
    // "siblings" of the first block; else the blocks of the first block's package when
    // packages are named; 0 when unknown.
    int32_t logicalPerPackage = 0;
  };
  static ProcessorLayout readProcessorLayout(std::istream& cpuinfo);

  // N and the logical processors per package taken from the machine's processor list.
  pv_installer_update();
  // N fixed by the caller (at least 1); the logical processors per package still come from
  // the machine.
  explicit pv_installer_update(int processorCount);
  pv_installer_update(const pv_installer_update&) = default;
  pv_installer_update& operator=(const pv_installer_update&) = default;
  virtual ~pv_installer_update();

  // Updates `target` as described above. `existingFile` empty or null: a fresh installation.
  // `webServerType` matters only as 0 (Apache) or not.
  bool run(pv_datfile& target, pv_errs& errs, const char* templateFile, const char* existingFile, const char* rootDir,
           const char* url, const char* sequenceDir, bool clusterEnabled, int32_t webServerType, const char* userGroup,
           const char* monitorGroup, uint32_t updateFlags) const;

 protected:
  // The computer's name, at most 15 characters; empty when unknown.
  virtual std::string hostName() const;
  // Logical processors per physical processor package; 0 when unknown.
  virtual int logicalProcessorsPerPhysical() const;
  // N: the caller's count, else the machine's processor packages (at least 1).
  virtual int processorsToUse() const;

 private:
  ProcessorLayout machineLayout() const;

  int processorCount_ = 0;  // 0: taken from the machine
};

}  // namespace halvorn
