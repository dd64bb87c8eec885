#include "config/pv_installer_update.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "config/pv_datfile.h"
#include "core/pv_config_file_errors.h"
#include "core/pv_errs.h"
#include "core/pv_regular_file.h"
#include "core/pv_text_utils.h"

namespace halvorn {
namespace {

constexpr std::size_t kHostNameLength = 15;
constexpr const char* kCpuInfoFile = "/proc/cpuinfo";
constexpr const char* kCpuInfoVariable = "HALVORN_CPUINFO";
constexpr std::size_t kMaxCpuInfoBytes = 16 * 1024 * 1024;

// "name<blanks and tabs>: value": true with the value when the line's name is `name`.
bool cpuInfoValue(const std::string& line, const char* name, std::string& value) {
  const std::size_t length = std::strlen(name);
  if (line.compare(0, length, name) != 0) return false;
  const std::size_t colon = line.find_first_not_of(" \t", length);
  if (colon == std::string::npos || line[colon] != ':') return false;
  value = line.substr(colon + 1);
  return true;
}

// A count of 1 to 65536 written at the start of `text` (after blanks); 0 otherwise.
int32_t countOf(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return value >= 1 && value <= 65536 ? static_cast<int32_t>(value) : 0;
}

std::string textOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

std::string forwardSlashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string withoutTrailingSlashes(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// The folders and the address go into values the configuration file reads as one word (a
// database path, the Options file names and the results address): a blank, tab or line break
// would cut them there.
// The readers take a vertical tab and a form feed for blanks too.
bool isOneWord(const std::string& text) { return text.find_first_of(" \t\r\n\v\f") == std::string::npos; }

// Every occurrence, left to right; the replacement is not searched again.
void replaceEvery(std::string& text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// Everything one update works with: the arguments, the template, and what earlier steps found.
struct UpdateRun {
  pv_datfile& target;
  pv_errs& errs;
  const pv_datfile& templ;
  std::string rootDir;
  std::string url;
  std::string sequenceDir;
  std::string hostName;
  bool clusterEnabled;
  int32_t webServerType;
  std::string userGroup;
  std::string monitorGroup;
  uint32_t flags;
  bool freshInstallation;
  int processorCount;
  int threads = 1;
  bool addedTaxonomy10 = false;
  bool addedTaxonomy11 = false;
  bool addedSwissProt = false;

  bool has(uint32_t flag) const { return (flags & flag) != 0; }
  // False, with PV_ERR_INSTALLER_FOLDER naming the root folder, when a line would keep a placeholder.
  bool replaceHashes(pv_customproperty& lines) const {
    if (pv_datfile::replaceHashes(lines, rootDir, hostName, url)) return true;
    errs.setError(PV_ERR_INSTALLER_FOLDER, "root folder", escapedControls(rootDir).c_str());
    return false;
  }
  // Appends a line the template offers with its placeholders filled, as the lines already
  // there were filled. False, with PV_ERR_INSTALLER_FOLDER naming the line, when the section
  // would not take it (a line too long for the file once the root folder is in it): the caller
  // stops, so nothing reports the line as added.
  bool appendFilled(pv_customproperty& lines, const std::string& name, std::string& value) const {
    pv_datfile::fillPlaceholders(value, rootDir, hostName, url);
    if (lines.appendProperty(name.c_str(), value.c_str(), " ", false)) return true;
    errs.setError(PV_ERR_INSTALLER_FOLDER, "line", escapedControls(name + " " + value).c_str());
    return false;
  }
};

void addTaxonomySections(UpdateRun& run) {
  for (int number = 1; number <= pv_datfile::maxTaxonomyRules; ++number) {
    if (run.target.getTaxonomyRules(number) != nullptr) continue;
    const pv_taxonomy_section* offered = run.templ.getTaxonomyRules(number);
    if (offered == nullptr) continue;
    run.target.setTaxonomyRules(number, offered);
    run.errs.setError(6149, number);
    if (number == 10) run.addedTaxonomy10 = true;
    if (number == 11) run.addedTaxonomy11 = true;
  }
}

void addParseRules(UpdateRun& run, pv_parseoptions& parse) {
  const pv_parseoptions* offered = run.templ.getParseOptions();
  if (parse.getNumberOfParseRules() <= 1) return;
  for (int number = 1; number < parse.getNumberOfParseRules(); ++number) {
    if (!offered->getParseRule(number)->isAvailable() || parse.getParseRule(number)->isAvailable()) continue;
    parse.setParseRule(number, offered->getParseRule(number));
    run.errs.setError(6153, number);
  }
}

// One rule kind of the SwissProt entry: the rule the template's entry uses, found in or added
// to the working rules, and the entry pointed at it.
struct RuleKind {
  const char* word;
  int (pv_databaseoptions::*get)() const;
  void (pv_databaseoptions::*set)(int);
};

void pointEntryAtTemplateRule(UpdateRun& run, const RuleKind& kind, const pv_databaseoptions& offered,
                              pv_databaseoptions& entry, pv_parseoptions& parse) {
  const int offeredNumber = (offered.*kind.get)();
  const pv_parseoptions* offeredRules = run.templ.getParseOptions();
  // A kind the template's entry does not use (no rule, or an undefined one) is left alone.
  if (offeredNumber < 0 || offeredNumber >= offeredRules->getNumberOfParseRules()) return;
  const pv_parserule* offeredRule = offeredRules->getParseRule(offeredNumber);
  if (!offeredRule->isAvailable()) return;
  bool added = false;
  const int number = parse.findOrAddParseRule(offeredRule->getRuleStr().c_str(), added);
  if (number < 0) {
    run.errs.setError(6154);
    return;
  }
  if (number != (entry.*kind.get)()) {
    run.errs.setError(6160, kind.word, (entry.*kind.get)(), number);
    (entry.*kind.set)(number);
  }
  // A rule added to a file without a PARSE section makes the section.
  parse.setSectionAvailable(true);
  if (added) run.errs.setError(6153, number);
}

void updateSwissProt(UpdateRun& run, pv_parseoptions& parse, pv_databases& databases) {
  const pv_databases* offeredDatabases = run.templ.getDatabases();
  const int offeredIndex = offeredDatabases->findDatabase("SwissProt", false);
  if (offeredIndex < 0) {
    run.errs.setError(6151);
    return;
  }
  const pv_databaseoptions& offered = *offeredDatabases->getDatabase(offeredIndex);
  const int index = databases.findDatabase("SwissProt", true);
  if (index < 0) run.errs.setError(6150);
  pv_databaseoptions entry(index < 0 ? offered : *databases.getDatabase(index));
  const RuleKind kinds[] = {
      {"accession", &pv_databaseoptions::getAccessionParseRuleIndex, &pv_databaseoptions::setAccessionParseRuleIndex},
      {"description", &pv_databaseoptions::getDescriptionParseRuleIndex,
       &pv_databaseoptions::setDescriptionParseRuleIndex},
      {"accession reference ", &pv_databaseoptions::getAccessionRefParseRuleIndex,
       &pv_databaseoptions::setAccessionRefParseRuleIndex},
  };
  for (const RuleKind& kind : kinds) pointEntryAtTemplateRule(run, kind, offered, entry, parse);
  entry.setActive(false);
  if (index < 0) {
    databases.appendDatabase(&entry);
    databases.setSectionAvailable(true);
    run.addedSwissProt = true;
  } else {
    databases.updateDatabaseByNumber(index, entry);
  }
}

void pointEstAtTaxonomy(UpdateRun& run, pv_databaseoptions& database) {
  const std::string name = database.getName();
  if (database.getTaxonomyParseRuleIndex() != 0) return;
  int section = -1;
  if (name == "EST_human" && run.addedTaxonomy10) section = 10;
  if (name == "EST_mouse" && run.addedTaxonomy11) section = 11;
  if (section < 0) return;
  database.setTaxonomyParseRuleIndex(section);
  run.errs.setError(6152, name.c_str());
}

// False, with PV_ERR_INSTALLER_FOLDER, when a database path with the sequence folder in it would not read back.
bool updateDatabases(UpdateRun& run, pv_databases& databases) {
  for (int i = 0; i < databases.getNumberOfDatabases(); ++i) {
    pv_databaseoptions database(*databases.getDatabase(i));
    std::string path = database.getPath();
    // Every placeholder of the path: the sequence folder where the path names it, the root
    // folder for the rest, so that no database is saved with a placeholder in its path.
    replaceEvery(path, "###ROOT###/sequence", run.sequenceDir);
    pv_datfile::fillPlaceholders(path, run.rootDir, run.hostName, run.url);
    if (!database.setPath(path.c_str())) {
      run.errs.setError(PV_ERR_INSTALLER_FOLDER, "sequence folder", escapedControls(run.sequenceDir).c_str());
      return false;
    }
    database.setNumberOfThreads(run.threads);
    if (run.has(pv_installer_update::UPD_EST_TAXONOMY)) pointEstAtTaxonomy(run, database);
    if (run.freshInstallation && database.getName() == "SwissProt") database.setActive(false);
    databases.updateDatabaseByNumber(i, database);
  }
  return true;
}

bool updateWww(UpdateRun& run) {
  pv_wwwoptions www(*run.target.getWWWOptions());
  if (run.addedSwissProt) {
    const pv_wwwoptions* offered = run.templ.getWWWOptions();
    for (const char* name : {"SwissProt_SEQ", "SwissProt_REP"}) {
      if (www.findProperty(name, 0) >= 0) continue;
      const int line = offered->findProperty(name, 0);
      if (line < 0) continue;
      std::string value = offered->getPropValStringByNumber(line);
      if (!run.appendFilled(www, offered->getPropertyName(line), value)) return false;
      // A file without a WWW section gets one, so that the lines added are saved.
      www.setSectionAvailable(true);
    }
  }
  if (!run.replaceHashes(www)) return false;
  run.target.setWWWOptions(&www);
  return true;
}

bool updateOptions(UpdateRun& run) {
  pv_parvexoptions options(*run.target.getParvexOptions());
  if (!run.replaceHashes(options)) return false;
  const int linesBefore = options.getNumberOfProperties();
  // What the update sets or adds is saved: a file without an Options section gets one.
  bool changed = false;
  if (run.has(pv_installer_update::UPD_FORK_APACHE)) {
    options.setForkForUnixApache(run.webServerType == 0);
    changed = true;
    run.errs.setError(6156, "ForkForUnixApache", run.webServerType == 0 ? "1" : "0");
  }
  // A value the section does not take (a line break in a group's name, a line too long) stops
  // the update with the reason; it is never reported as set.
  const auto refused = [&run](const char* what, const std::string& text) {
    run.errs.setError(PV_ERR_INSTALLER_FOLDER, what, escapedControls(text).c_str());
    return false;
  };
  if (!run.userGroup.empty()) {
    if (!options.setNTIUserGroup(run.userGroup.c_str())) return refused("user group", run.userGroup);
    run.errs.setError(6156, "NTIUserGroup", run.userGroup.c_str());
    changed = true;
  }
  if (!run.monitorGroup.empty()) {
    if (!options.setNTMonitorGroup(run.monitorGroup.c_str())) return refused("monitor group", run.monitorGroup);
    run.errs.setError(6156, "NTMonitorGroup", run.monitorGroup.c_str());
    changed = true;
  }
  if (!run.url.empty() && !options.setResultsFullURL((run.url + "/cgi/master_results.pl").c_str()))
    return refused("web address", run.url);
  if (run.has(pv_installer_update::UPD_OPTIONS_LINES)) {
    const pv_parvexoptions* offered = run.templ.getParvexOptions();
    for (int i = 0; i < offered->getNumberOfProperties(); ++i) {
      const std::string name = offered->getPropertyName(i);
      if (name.empty() || options.findProperty(name.c_str(), 0) >= 0) continue;
      std::string value = offered->getPropValStringByNumber(i);
      if (!run.appendFilled(options, name, value)) return false;
      run.errs.setError(6155, name.c_str(), value.c_str());
    }
  }
  const int choices = options.findProperty("ReportNumberChoices", 0);
  if (run.has(pv_installer_update::UPD_REPORT_AUTO) && choices >= 0) {
    const std::string value = options.getPropValStringByNumber(choices);
    if (value.find("AUTO") == std::string::npos) {
      const std::string withAuto = "AUTO," + value;
      if (options.setPropValStringByNumber(choices, withAuto.c_str()))
        run.errs.setError(6156, "ReportNumberChoices", withAuto.c_str());
    }
  }
  if (changed || !run.url.empty() || options.getNumberOfProperties() != linesBefore) options.setSectionAvailable(true);
  run.target.setParvexOptions(&options);
  return true;
}

// False when the section has no SubClusterSet line.
bool configureCluster(UpdateRun& run, pv_clusterparams& cluster) {
  run.errs.setError(6157, "Enabled", run.clusterEnabled ? "1" : "0");
  const int subClusters = cluster.findProperty("SubClusterSet", 0);
  if (subClusters < 0) {
    run.errs.setError(6159);
    return false;
  }
  const std::string subClusterValue = "0 " + std::to_string(run.processorCount);
  cluster.setPropValStringByNumber(subClusters, subClusterValue.c_str());
  run.errs.setError(6157, "SubClusterSet", subClusterValue.c_str());
  cluster.setDefaultNodeOS(OS_WINDOWS_NT);
  run.errs.setError(6157, "DefaultNodeOS", "Windows_NT");
  cluster.setDefaultNodeHomeDir("C:/ParvexNode");
  run.errs.setError(6157, "DefaultNodeHomeDir", "C:/ParvexNode");
  for (int i = 0; i < cluster.getNumberOfProperties(); ++i) {
    if (cluster.getPropValStringByNumber(i).find("DefaultNodeHomeDirFromMaster") != std::string::npos)
      cluster.uncommentProp(i, " ");
  }
  cluster.setEnabled(run.clusterEnabled);
  return true;
}

}  // namespace

pv_installer_update::pv_installer_update() = default;

pv_installer_update::pv_installer_update(int processorCount)
    : processorCount_(processorCount < 1 ? 1 : processorCount) {}

pv_installer_update::ProcessorLayout pv_installer_update::readProcessorLayout(std::istream& cpuinfo) {
  struct Block {
    std::string package;   // "physical id"; empty when not named
    int32_t siblings = 0;  // 0 when not given
  };
  std::vector<Block> blocks;
  std::string line, value;
  while (std::getline(cpuinfo, line)) {
    if (cpuInfoValue(line, "processor", value)) {
      blocks.emplace_back();
    } else if (blocks.empty()) {
      continue;
    } else if (cpuInfoValue(line, "physical id", value)) {
      const std::size_t first = value.find_first_not_of(" \t");
      blocks.back().package = first == std::string::npos ? std::string() : value.substr(first);
    } else if (cpuInfoValue(line, "siblings", value)) {
      blocks.back().siblings = countOf(value);
    }
  }
  ProcessorLayout layout;
  if (blocks.empty()) return layout;
  std::set<std::string> packages;
  for (const Block& block : blocks) {
    if (!block.package.empty()) packages.insert(block.package);
  }
  const Block& first = blocks.front();
  layout.logicalPerPackage = first.siblings;
  if (packages.empty()) {
    layout.packages = static_cast<int32_t>(blocks.size());
    return layout;
  }
  layout.packages = static_cast<int32_t>(packages.size());
  if (layout.logicalPerPackage == 0 && !first.package.empty()) {
    for (const Block& block : blocks) layout.logicalPerPackage += block.package == first.package ? 1 : 0;
  }
  return layout;
}

pv_installer_update::ProcessorLayout pv_installer_update::machineLayout() const {
  const char* configured = std::getenv(kCpuInfoVariable);
  // Read as a regular file only (a named pipe would block the installer for good); a file
  // that cannot be read gives no processors, as an unreadable one always did.
  std::string text;
  if (!readRegularFile(configured != nullptr && *configured != '\0' ? configured : kCpuInfoFile, text,
                       kMaxCpuInfoBytes)) {
    text.clear();
  }
  std::istringstream cpuinfo(text);
  return readProcessorLayout(cpuinfo);
}

pv_installer_update::~pv_installer_update() = default;

std::string pv_installer_update::hostName() const {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  std::string text(name);
  return text.substr(0, kHostNameLength);
}

int pv_installer_update::logicalProcessorsPerPhysical() const { return machineLayout().logicalPerPackage; }

int pv_installer_update::processorsToUse() const {
  if (processorCount_ > 0) return processorCount_;
  const int32_t packages = machineLayout().packages;
  return packages > 0 ? packages : 1;
}

bool pv_installer_update::run(pv_datfile& target, pv_errs& errs, const char* templateFile, const char* existingFile,
                              const char* rootDir, const char* url, const char* sequenceDir, bool clusterEnabled,
                              int32_t webServerType, const char* userGroup, const char* monitorGroup,
                              uint32_t updateFlags) const {
  errs.setCombineRepeats(false);
  // Refused before anything is read or changed, so the caller has nothing to save.
  const struct {
    const char* what;
    std::string text;
  } words[] = {{"root folder", textOf(rootDir)}, {"sequence folder", textOf(sequenceDir)}, {"web address", textOf(url)}};
  for (const auto& word : words) {
    if (isOneWord(word.text)) continue;
    errs.setError(PV_ERR_INSTALLER_FOLDER, word.what, escapedControls(word.text).c_str());
    return false;
  }
  const std::string host = hostName();
  if (host.empty()) {
    errs.setError(6158);
    return false;
  }
  pv_datfile templ(textOf(templateFile).c_str(), 0, nullptr);
  if (!templ.isValid()) {
    errs.appendErrors(*templ.getErrorHandler());
    return false;
  }
  errs.setError(6147, textOf(templateFile).c_str());
  const bool fresh = textOf(existingFile).empty();
  if (fresh) {
    // The copy takes the template's contents, not its name: a save must never replace the
    // template with the filled-in file.
    const std::string ownName = target.getFileName();
    target.copyFrom(&templ);
    target.setFileName(ownName.c_str());
  } else {
    target.setFileName(existingFile);
    target.read_file();
    if (!target.isValid()) {
      errs.appendErrors(*target.getErrorHandler());
      return false;
    }
    errs.setError(6148, existingFile);
  }

  const int processors = processorsToUse();
  UpdateRun run{target,
                errs,
                templ,
                withoutTrailingSlashes(forwardSlashes(textOf(rootDir))),
                withoutTrailingSlashes(textOf(url)),
                withoutTrailingSlashes(forwardSlashes(textOf(sequenceDir))),
                host,
                clusterEnabled,
                webServerType,
                textOf(userGroup),
                textOf(monitorGroup),
                updateFlags,
                fresh,
                processors};

  const int logical = logicalProcessorsPerPhysical();
  if (logical > 0) {
    run.threads = processors * logical;
    errs.setError(6144, logical);
  } else {
    run.threads = processors;
    errs.setError(6145);
  }
  const bool onCluster = run.has(UPD_CLUSTER) ? clusterEnabled : target.getClusterParams()->isEnabled();
  if (onCluster) run.threads = 1;
  errs.setError(6146, run.threads);

  pv_clusterparams cluster(*target.getClusterParams());
  pv_parseoptions parse(*target.getParseOptions());
  pv_databases databases(*target.getDatabases());

  if (run.has(UPD_TAXONOMY_SECTIONS)) addTaxonomySections(run);
  if (run.has(UPD_PARSE_RULES)) addParseRules(run, parse);
  if (run.has(UPD_SWISSPROT)) updateSwissProt(run, parse, databases);
  target.setParseOptions(&parse);
  if (!updateDatabases(run, databases)) return false;
  target.setDatabases(&databases);
  if (!updateWww(run)) return false;
  pv_unigeneoptions unigene(*target.getUniGeneOptions());
  if (!run.replaceHashes(unigene)) return false;
  target.setUniGeneOptions(&unigene);
  if (!updateOptions(run)) return false;
  pv_cronoptions cron(*target.getCronOptions());
  if (!run.replaceHashes(cron)) return false;
  target.setCronOptions(&cron);
  if (!run.replaceHashes(cluster)) return false;
  if (run.has(UPD_CLUSTER) && !configureCluster(run, cluster)) return false;
  target.setClusterParams(&cluster);
  return true;
}

}  // namespace halvorn
