#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "config/pv_clusterparams.h"
#include "core/pv_connection_settings.h"
#include "config/pv_cronoptions.h"
#include "config/pv_databases.h"
#include "core/pv_errors.h"
#include "core/pv_save_guard.h"
#include "config/pv_parseoptions.h"
#include "config/pv_parvexfiles.h"
#include "config/pv_parvexoptions.h"
#include "config/pv_processoroptions.h"
#include "taxonomy/pv_taxonomyrules.h"
#include "config/pv_unigeneoptions.h"
#include "config/pv_wwwoptions.h"

namespace halvorn {

class pv_section_source;

// Names under which callers reach the Options and taxonomy section classes.
using pv_options_section = pv_parvexoptions;
using pv_taxonomy_section = pv_taxonomyrules;

// The search server's main configuration file, parvex.dat: read from a local path or fetched
// from the server ("get_params.pl?Show=PV_PARVEX_DAT"), one object per section, and written
// back so that comments, blank lines and untouched lines survive. Each section class follows
// the contract of pv_section_source.h.
//
// Reading resets the object, then hands each section header's lines to that section's reader;
// a header is the section's name in any letter case as a whole word ("OptionsFile" opens no
// section), "Taxonomy_" followed by its number. Comment and blank lines between sections are
// kept as numbered blocks (block k stood before the (k+1)-th section read). Saving writes the
// sections in the order they were read, each after the block that stood before it, so that
// every line stays in its place and the saved file reads as what was read: a section of a name
// read twice is written back as two sections, each with its own lines. Sections that a caller
// made available besides come next, in the fixed order Databases, PARSE, WWW, Taxonomy_0..64,
// Cluster, UniGene, Processor, Options, Cron, then the blocks after the last section; an
// object that read no section writes its sections in that order, each followed by the next
// block. A line ending in several carriage returns keeps them all. A section read from the file
// keeps its header line and its end line as they were written ("OPTIONS", "End of plugin");
// one made by a caller gets its name and "end".
//
// Text the object does not read is kept as it stood, in the block it falls in, and written
// back in its place: the Files section (its object is never filled from the file), a
// taxonomy section whose number is out of range (1551), up to its end line, and every other
// top-level line, such as the lines of a plug-in's own section. A second taxonomy section of a
// number (1567) is kept whole in its own place and written only while the section of its
// number exists, so that a section removed through the object stays removed.
//
// On a cluster node (Cluster "Enabled 1" and "../config/iam.dat" beginning with the number 0)
// the Options value ParvexControlFile takes the value of ParvexNodeControlFile after reading;
// the Options line kept for saving stays as read.
//
// Failures are recorded in the object's error list (never thrown); callers test isValid().
// A file that was not read whole is never saved over: after a read that stopped before the end
// of its input (file not found or not opened, the status page, a line longer than 998
// characters, a NUL byte, an "@include" that was not followed, an answer from the server
// without any section, which records 1537), saving records 266 and leaves
// the file on disk alone until a new read or defaultValues. An object that was never read may
// be saved. Saving writes a temporary file beside the
// target and renames it over the target, so a failed save leaves the old file in place.
// A save over the local file this object read is refused with 278 when the file changed
// since that read (another object saved it, or an editor), and with 279 when its lock is not
// had (pv_save_guard.h): two objects that read the file before either saved never both
// succeed with one change lost. A save keeps the file it wrote as the one read.
class pv_datfile : public pv_errors {
 public:
  static constexpr int maxTaxonomyRules = 64;  // highest taxonomy section number

  pv_datfile();
  // Stores the name and time-out, copies `settings` when given, then reads the file.
  pv_datfile(const char* fileName, int findFileTimeout, const pv_connection_settings* settings);
  // Copies as copyFrom: the other's errors are not copied.
  pv_datfile(const pv_datfile& other);
  pv_datfile& operator=(const pv_datfile& other);
  ~pv_datfile() override;

  // Clears this object's errors, then copies the name, the time-out, every section (the
  // Databases section keeps its own comment blocks), the kept text and the settings.
  void copyFrom(const pv_datfile* other);
  // Clears the errors, resets every section, deletes the taxonomy sections and the kept text.
  void defaultValues();

  bool read_file();
  bool save_file();

  // The web server the installation serves; only Apache (0) changes what the update does.
  enum WST : int32_t { WST_APACHE = 0, WST_OTHER = 1 };

  // The installer's update of this file object from the shipped template (see
  // pv_installer_update, which does the work): merges, fills the placeholders and adjusts
  // threads and settings in memory, reporting each step to `errs`; does not save.
  bool updateForInstaller(pv_errs* errs, const char* templateFile, const char* existingFile, const char* rootDir,
                          const char* url, const char* sequenceDir, bool clusterEnabled, WST webServerType,
                          const char* userGroup, const char* monitorGroup, uint32_t updateFlags);

  std::string getFileName() const;
  void setFileName(const char* fileName);
  int getFindFileTimeout() const;
  void setFindFileTimeout(int seconds);
  pv_connection_settings getConnectionSettings() const;
  void setConnectionSettings(const pv_connection_settings* settings);

  const pv_databases* getDatabases() const;
  void setDatabases(const pv_databases* section);
  const pv_parseoptions* getParseOptions() const;
  void setParseOptions(const pv_parseoptions* section);
  const pv_wwwoptions* getWWWOptions() const;
  void setWWWOptions(const pv_wwwoptions* section);
  const pv_processoroptions* getProcessors() const;
  void setProcessors(const pv_processoroptions* section);
  const pv_clusterparams* getClusterParams() const;
  void setClusterParams(const pv_clusterparams* section);
  const pv_unigeneoptions* getUniGeneOptions() const;
  void setUniGeneOptions(const pv_unigeneoptions* section);
  const pv_parvexoptions* getParvexOptions() const;
  void setParvexOptions(const pv_parvexoptions* section);
  const pv_cronoptions* getCronOptions() const;
  void setCronOptions(const pv_cronoptions* section);
  const pv_parvexfiles* getParvexFiles() const;
  void setParvexFiles(const pv_parvexfiles* section);

  // The taxonomy section of number 0 to 64, or null (also for a number outside that range).
  const pv_taxonomyrules* getTaxonomyRules(int number) const;
  // Copies `rules` into section `number`, creating it when missing; null deletes it.
  void setTaxonomyRules(int number, const pv_taxonomyrules* rules);
  int getMaxTaxonomyRules() const;

  // False after a read that stopped before the end of its input (see above).
  bool isReadWhole() const;

  // In `value`: every "###ROOT###" becomes `root`, every "###HOSTNAME###" `hostName`, and
  // every "###URL###" `url` when `url` is not empty.
  static void fillPlaceholders(std::string& value, const std::string& root, const std::string& hostName,
                               const std::string& url);
  // fillPlaceholders on every property value of `lines`. False when a line would not take its
  // value so (too long, a line break): that line keeps its placeholder.
  static bool replaceHashes(pv_customproperty& lines, const std::string& root, const std::string& hostName,
                            const std::string& url);

 private:
  void defaultFileName();
  void defaultTaxonomyRules();
  void copyTaxonomyRules(const pv_datfile* other);
  bool readSections(pv_section_source& in, int& sectionsRead);
  bool opensReadSection(const char* header) const;
  void keepUnreadText(pv_section_source& in, const char* line, std::string& block);
  void readSectionOfHeader(pv_section_source& in, const char* header);
  void get_taxonomy_rules(pv_section_source& in, const char* header);
  void checkAndCompileParseRules();
  void applyNodeControlRule();
  std::string composeFile() const;
  std::string composeInFixedOrder() const;
  static std::string sectionName(const char* header);
  const pv_customproperty* linesOf(const std::string& name) const;
  pv_customproperty* linesOf(const std::string& name);
  bool isAvailable(const std::string& name) const;

  // A section as it was read: its name ("Taxonomy_" with its number), the entries its list
  // held before it (a section of one name read twice ends where the next one began), or the
  // text of a second taxonomy section of its number, kept as it stood.
  struct section_place {
    std::string name;
    std::string header;   // the header line as read (its letter case, blanks and comment)
    std::string endLine;  // the end line as read; empty for a section the file ended
    int part = 0;  // of the section's lines (pv_customproperty::beginPart)
    bool kept = false;
    std::string keptText;
  };

  std::string fileName_;
  int32_t findFileTimeout_ = 0;
  pv_databases databases_;
  pv_parseoptions parseOptions_;
  pv_wwwoptions wwwOptions_;
  pv_processoroptions processors_;
  std::array<std::unique_ptr<pv_taxonomyrules>, maxTaxonomyRules + 1> taxonomy_;
  pv_clusterparams clusterParams_;
  pv_unigeneoptions unigeneOptions_;
  pv_parvexoptions parvexOptions_;
  pv_cronoptions cronOptions_;
  pv_parvexfiles parvexFiles_;
  std::vector<std::string> comments_;
  std::vector<section_place> places_;  // block k stood before place k
  pv_connection_settings connectionSettings_;
  bool readWhole_ = true;
  pv_file_stamp asRead_;  // the local file as the last read or save left it
};

}  // namespace halvorn
